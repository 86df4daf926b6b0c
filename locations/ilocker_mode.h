#pragma once
// A lock with two operations; implementations decide what is shared.
namespace psp {

class ILockerMode {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

 protected:
  // Never deleted through the interface.
  ~ILockerMode() = default;
};

}  // namespace psp

#pragma once
// Owners for the platform's handles: each releases what it holds on every path.
#include <windows.h>

#include <utility>

namespace psp {

// Move-only owner of a value that a release function gives back.
template <typename T, typename Traits>
class UniqueOwner {
 public:
  UniqueOwner() = default;
  explicit UniqueOwner(T value) : value_(value) {}
  ~UniqueOwner() { reset(); }
  UniqueOwner(const UniqueOwner&) = delete;
  UniqueOwner& operator=(const UniqueOwner&) = delete;
  UniqueOwner(UniqueOwner&& other) noexcept : value_(other.release()) {}
  UniqueOwner& operator=(UniqueOwner&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }

  T get() const { return value_; }
  bool valid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return valid(); }

  T release() { return std::exchange(value_, Traits::Invalid()); }
  // Releasing keeps the thread's last error, so that a failure can still be
  // read after what it left open is given back.
  void reset(T value = Traits::Invalid()) {
    T old = std::exchange(value_, value);
    if (!Traits::IsValid(old)) return;
    const DWORD lastError = ::GetLastError();
    Traits::Release(old);
    ::SetLastError(lastError);
  }
  // For out-parameters: releases what is held and hands out the slot.
  T* put() {
    reset();
    return &value_;
  }

 private:
  T value_ = Traits::Invalid();
};

struct KernelHandleTraits {
  static HANDLE Invalid() { return nullptr; }
  static bool IsValid(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static void Release(HANDLE h) { ::CloseHandle(h); }
};
// A kernel handle; null and INVALID_HANDLE_VALUE both count as empty.
using UniqueHandle = UniqueOwner<HANDLE, KernelHandleTraits>;

struct RegKeyTraits {
  static HKEY Invalid() { return nullptr; }
  static bool IsValid(HKEY k) { return k != nullptr; }
  static void Release(HKEY k) { ::RegCloseKey(k); }
};
using UniqueRegKey = UniqueOwner<HKEY, RegKeyTraits>;

struct MappedViewTraits {
  static void* Invalid() { return nullptr; }
  static bool IsValid(void* p) { return p != nullptr; }
  static void Release(void* p) { ::UnmapViewOfFile(p); }
};
using UniqueMappedView = UniqueOwner<void*, MappedViewTraits>;

struct LibraryTraits {
  static HMODULE Invalid() { return nullptr; }
  static bool IsValid(HMODULE m) { return m != nullptr; }
  static void Release(HMODULE m) { ::FreeLibrary(m); }
};
using UniqueLibrary = UniqueOwner<HMODULE, LibraryTraits>;

struct FindTraits {
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static bool IsValid(HANDLE h) { return h != INVALID_HANDLE_VALUE; }
  static void Release(HANDLE h) { ::FindClose(h); }
};
// A directory search of FindFirstFileW; empty is INVALID_HANDLE_VALUE.
using UniqueFindHandle = UniqueOwner<HANDLE, FindTraits>;

struct LocalMemTraits {
  static HLOCAL Invalid() { return nullptr; }
  static bool IsValid(HLOCAL p) { return p != nullptr; }
  static void Release(HLOCAL p) { ::LocalFree(p); }
};
// Memory that the platform allocated with LocalAlloc (security descriptors, ACLs).
using UniqueLocalMem = UniqueOwner<HLOCAL, LocalMemTraits>;

// A critical section that lives as long as its owner.
class CriticalSection {
 public:
  CriticalSection() { ::InitializeCriticalSection(&cs_); }
  ~CriticalSection() { ::DeleteCriticalSection(&cs_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter() { ::EnterCriticalSection(&cs_); }
  bool TryEnter() { return ::TryEnterCriticalSection(&cs_) != FALSE; }
  void Leave() { ::LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

// Holds a critical section for one scope.
class CriticalSectionGuard {
 public:
  explicit CriticalSectionGuard(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~CriticalSectionGuard() { cs_.Leave(); }
  CriticalSectionGuard(const CriticalSectionGuard&) = delete;
  CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

 private:
  CriticalSection& cs_;
};

// Runs a callable when the scope ends.
template <typename F>
class ScopeExit {
 public:
  explicit ScopeExit(F f) : f_(std::move(f)) {}
  ~ScopeExit() { f_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  F f_;
};

}  // namespace psp

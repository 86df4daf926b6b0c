#include "tests/support/unique_name.h"

#include <atomic>
#include <chrono>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace psp::test {
namespace {

unsigned long ProcessId() {
#ifdef _WIN32
  return ::GetCurrentProcessId();
#else
  return static_cast<unsigned long>(::getpid());
#endif
}

}  // namespace

std::string UniqueName(std::string_view prefix) {
  static std::atomic<unsigned> calls{0};
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::string(prefix) + std::to_string(ProcessId()) + "-" + std::to_string(++calls) + "-" +
         std::to_string(now.count() % 1000000000);
}

std::wstring UniqueName(std::wstring_view prefix) {
  const std::string suffix = UniqueName(std::string_view());
  return std::wstring(prefix) + std::wstring(suffix.begin(), suffix.end());  // digits and '-'
}

}  // namespace psp::test

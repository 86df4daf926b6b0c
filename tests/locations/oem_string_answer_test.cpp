#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "locations/oem_string_answer.h"

namespace psp {
namespace {

// A library that answers with a fixed text, or fails as told, and notes the
// capacities it was offered.
struct FakeLibrary {
  std::u16string answer;
  bool knows = true;
  std::vector<uintptr_t> capacities;

  int32_t operator()(char16_t* buffer, uintptr_t* capacity) {
    capacities.push_back(*capacity);
    if (!knows) return 0;
    if (answer.size() + 1 > *capacity) {
      *capacity = answer.size();
      return 0;
    }
    answer.copy(buffer, answer.size());
    return 1;
  }
};

TEST(OemStringAnswer, ShortAnswerTakesOneCall) {
  FakeLibrary library{u"Brand"};
  std::u16string out = u"old";
  EXPECT_EQ(RunOemStringQuery<char16_t>(library, out), 1);
  EXPECT_EQ(out, u"Brand");
  EXPECT_EQ(library.capacities, (std::vector<uintptr_t>{260}));
}

TEST(OemStringAnswer, LongAnswerIsFetchedByTheRetryWithTheReportedLengthPlusOne) {
  FakeLibrary library{std::u16string(300, u'x')};
  std::u16string out;
  EXPECT_EQ(RunOemStringQuery<char16_t>(library, out), 1);
  EXPECT_EQ(out, std::u16string(300, u'x'));
  EXPECT_EQ(library.capacities, (std::vector<uintptr_t>{260, 301}));
}

TEST(OemStringAnswer, UnknownIdRetriesOnceWith261AndLeavesOutAlone) {
  FakeLibrary library{u"", false};
  std::u16string out = u"kept";
  EXPECT_EQ(RunOemStringQuery<char16_t>(library, out), 0);
  EXPECT_EQ(out, u"kept");
  EXPECT_EQ(library.capacities, (std::vector<uintptr_t>{260, 261}));
}

TEST(OemStringAnswer, UnterminatedAnswerStopsAtTheBufferEnd) {
  std::u16string out;
  auto fill = [](char16_t* buffer, uintptr_t* capacity) {
    for (uintptr_t i = 0; i < *capacity; ++i) buffer[i] = u'z';
    return 1;
  };
  EXPECT_EQ(RunOemStringQuery<char16_t>(fill, out), 1);
  EXPECT_EQ(out, std::u16string(260, u'z'));
}

TEST(OemStringAnswer, ImplausibleLengthsAreNotAllocated) {
  for (uintptr_t reported : {kOemRetryCapacityLimit, ~uintptr_t{0}, ~uintptr_t{0} - 1}) {
    int calls = 0;
    auto library = [&](char16_t*, uintptr_t* capacity) {
      ++calls;
      *capacity = reported;
      return 0;
    };
    std::u16string out = u"kept";
    EXPECT_EQ(RunOemStringQuery<char16_t>(library, out), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(out, u"kept");
  }
}

}  // namespace
}  // namespace psp

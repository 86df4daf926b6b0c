#include <gtest/gtest.h>

#include <cstdint>

#include "locations/reparse_rules.h"

namespace psp {
namespace {

constexpr uint32_t kDirectory = kAttributeDirectory, kReparse = kAttributeReparsePoint;
constexpr uint32_t kArchive = 0x20;

// The tags of the system's own reparse points that a working directory or a
// settings file may carry: only those that stand for another name lead the
// program's writes elsewhere.
TEST(ReparseRules, OnlyNameSurrogatesLeadElsewhere) {
  const struct {
    const char* name;
    uint32_t tag;
    bool surrogate;
  } tags[] = {
      {"mount point or junction", 0xA0000003, true},
      {"symbolic link", 0xA000000C, true},
      {"WSL symbolic link", 0xA000001D, true},
      {"tag not reported (Wine, a link its host made)", 0, true},
      {"deduplicated", 0x80000013, false},
      {"WOF compressed", 0x80000017, false},
      {"cloud placeholder", 0x9000001A, false},
      {"cloud placeholder, another provider", 0x9000101A, false},
      {"hierarchical storage", 0xC0000004, false},
      {"app execution alias", 0x8000001B, false},
      {"unix socket", 0x80000023, false},
  };
  for (const auto& t : tags) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(IsNameSurrogateTag(t.tag), t.surrogate);
    EXPECT_EQ(IsOwnDirectory(kDirectory | kReparse, t.tag), !t.surrogate);
    EXPECT_EQ(IsOwnFile(kArchive | kReparse, t.tag, 1), !t.surrogate);
    // Without the attribute the tag is not looked at.
    EXPECT_TRUE(IsOwnDirectory(kDirectory, t.tag));
    EXPECT_TRUE(IsOwnFile(kArchive, t.tag, 1));
  }
}

TEST(ReparseRules, WhatIsNoDirectoryOrFileOfItsOwn) {
  EXPECT_FALSE(IsOwnDirectory(kInvalidAttributes, 0));
  EXPECT_FALSE(IsOwnDirectory(kArchive, 0));
  EXPECT_FALSE(IsOwnFile(kInvalidAttributes, 0, 1));
  EXPECT_FALSE(IsOwnFile(kDirectory, 0, 1));
  EXPECT_FALSE(IsOwnFile(kArchive, 0, 2));  // a hard link: someone else's name too
  EXPECT_FALSE(IsOwnFile(kArchive, 0, 0));
}

// The tag is asked for only when the attributes (read by handle, which FAT
// and exFAT answer) carry the reparse point; those volumes refuse the tag
// query with ERROR_INVALID_PARAMETER (87), and their entries never carry it.
TEST(ReparseRules, TheTagIsAskedOfReparsePointsOnly) {
  constexpr uint32_t kJunction = 0xA0000003, kDeduplicated = 0x80000013;
  enum class Answer { Tag, Refused87, RefusedOtherwise };
  const struct {
    const char* name;
    uint32_t attributes;
    Answer answer;
    uint32_t answeredTag;
    bool asked, known, ownDirectory;
  } cases[] = {
      {"plain folder, query answers", kDirectory, Answer::Tag, 0, false, true, true},
      {"plain folder, query refused as on FAT", kDirectory, Answer::Refused87, 0, false, true, true},
      {"plain folder, query refused otherwise", kDirectory, Answer::RefusedOtherwise, 0, false, true, true},
      {"junction, query answers", kDirectory | kReparse, Answer::Tag, kJunction, true, true, false},
      {"deduplicated folder, query answers", kDirectory | kReparse, Answer::Tag, kDeduplicated, true, true,
       true},
      {"reparse point, query refused with 87", kDirectory | kReparse, Answer::Refused87, 0, true, false,
       false},
      {"reparse point, query refused otherwise", kDirectory | kReparse, Answer::RefusedOtherwise, 0, true,
       false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    uint32_t error = 0;
    const auto query = [&](uint32_t& tag) {
      asked = true;
      tag = 0xDEADBEEF;  // what a failed query may leave behind
      if (c.answer == Answer::Refused87) error = 87;
      if (c.answer == Answer::RefusedOtherwise) error = 5;
      if (c.answer != Answer::Tag) return false;
      tag = c.answeredTag;
      return true;
    };
    uint32_t tag = 1;
    const bool known = ReparseTagOf(c.attributes, query, tag);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(known, c.known);
    EXPECT_EQ(tag, c.known ? c.answeredTag : 0u);
    // An entry whose tag could not be read is held as no directory of its own.
    EXPECT_EQ(known && IsOwnDirectory(c.attributes, tag), c.ownDirectory);
  }
}

}  // namespace
}  // namespace psp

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

}  // namespace
}  // namespace psp

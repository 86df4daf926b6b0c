#pragma once
// Which entries the program writes into or through: a working directory or
// settings file must not be another name for something else. Portable, so
// that host tests reach the decisions.
#include <cstdint>

namespace psp {

inline constexpr uint32_t kAttributeDirectory = 0x10;      // FILE_ATTRIBUTE_DIRECTORY
inline constexpr uint32_t kAttributeReparsePoint = 0x400;  // FILE_ATTRIBUTE_REPARSE_POINT
inline constexpr uint32_t kInvalidAttributes = 0xFFFFFFFF; // INVALID_FILE_ATTRIBUTES
inline constexpr uint32_t kReparseTagNameSurrogate = 0x20000000;  // bit N of a tag

// A reparse point that stands for another named entity (a mount point or
// junction, a symbolic link) sends what is written through it elsewhere; the
// other reparse points (a deduplicated, WOF-compressed or cloud placeholder
// file or folder) are the entry itself, stored differently. Tag 0 is what a
// system that shows the attribute but no tag reports (Wine for a link its
// host made): nothing says it is not a link, so it counts as one.
constexpr bool IsNameSurrogateTag(uint32_t tag) {
  return tag == 0 || (tag & kReparseTagNameSurrogate) != 0;
}

// Attributes and reparse tag of one entry, as a query reported them
// (tag: ignored unless the attributes carry the reparse point).
constexpr bool LeadsElsewhere(uint32_t attributes, uint32_t tag) {
  return (attributes & kAttributeReparsePoint) != 0 && IsNameSurrogateTag(tag);
}

// The reparse tag to judge an entry by, from its attributes (read by handle,
// which every file system answers) and, only when they carry the reparse
// point, from query(tag), a call that reads the tag and returns false when
// it fails. FAT and exFAT know no reparse points and refuse the tag query
// with "invalid parameter": it is never put to an entry without the
// attribute. False (tag 0) when the tag was needed and not read.
template <class TagQuery>
constexpr bool ReparseTagOf(uint32_t attributes, TagQuery&& query, uint32_t& tag) {
  tag = 0;
  if ((attributes & kAttributeReparsePoint) == 0) return true;
  if (query(tag)) return true;
  tag = 0;
  return false;
}

// A directory of its own: it exists, is a directory and no other name.
constexpr bool IsOwnDirectory(uint32_t attributes, uint32_t tag) {
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) != 0 &&
         !LeadsElsewhere(attributes, tag);
}

// A file of its own: it exists, is no directory, no other name, and has no
// second name (links) that would make a write by this name land in a file
// somebody else can reach.
constexpr bool IsOwnFile(uint32_t attributes, uint32_t tag, uint32_t links) {
  return attributes != kInvalidAttributes && (attributes & kAttributeDirectory) == 0 &&
         !LeadsElsewhere(attributes, tag) && links == 1;
}

}  // namespace psp

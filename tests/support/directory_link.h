#pragma once
// A directory link for tests: a name that leads to another folder.
//
// Made as a junction (FSCTL_SET_REPARSE_POINT) where the system can. Wine 8
// cannot: FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED, and
// CreateSymbolicLinkW reports success without making anything. Under Wine
// the link is therefore a symbolic link made by the host ("ln -s", started
// as a host program), which Wine shows by name as a directory with
// FILE_ATTRIBUTE_REPARSE_POINT and follows everywhere else; Wine can remove
// it neither as a directory nor as a file, so the host removes it again.
#include <string>

namespace psp::test {

class DirectoryLink {
 public:
  DirectoryLink(std::wstring link, const std::wstring& target);
  ~DirectoryLink();
  DirectoryLink(const DirectoryLink&) = delete;
  DirectoryLink& operator=(const DirectoryLink&) = delete;

  // True once the name shows as a reparse point that leads to the target.
  bool made() const { return made_; }

 private:
  std::wstring link_;
  bool made_ = false;
  bool byHost_ = false;
};

}  // namespace psp::test

#include "tools/psp_report/commands/output_pieces.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <iostream>

namespace psp::tool {
namespace {

// One call of the system's write; the count it wrote, or -1 with errno.
long WriteOnce(int fd, const char* data, size_t size) {
#if defined(_WIN32)
  return _write(fd, data, static_cast<unsigned>(size));
#else
  return static_cast<long>(::write(fd, data, size));
#endif
}

int CreateForWriting(const std::string& utf8Path) {
  std::filesystem::path path;
  try {
    path = std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
  } catch (const std::exception&) {  // Windows: names are UTF-16, this one has no such form
    errno = EINVAL;
    return -1;
  }
#if defined(_WIN32)
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
#endif
}

int CloseFile(int fd) {
#if defined(_WIN32)
  return _close(fd);
#else
  return ::close(fd);
#endif
}

}  // namespace

bool PieceWriter::WriteGathered() {
  const char* data = pbase();
  size_t left = static_cast<size_t>(pptr() - pbase());
  while (left > 0 && !failed_) {
    const long written = WriteOnce(fd_, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      failed_ = true;
      break;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return !failed_;
}

PieceWriter::int_type PieceWriter::overflow(int_type c) {
  if (!WriteGathered()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int PieceWriter::sync() { return WriteGathered() ? 0 : -1; }

StandardStreamsInPieces::StandardStreamsInPieces()
    : oldOut_(std::cout.rdbuf(&out_)), oldErr_(std::cerr.rdbuf(&err_)) {}

StandardStreamsInPieces::~StandardStreamsInPieces() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(oldOut_);
  std::cerr.rdbuf(oldErr_);
}

PieceFile::PieceFile(const std::string& utf8Path) : fd_(CreateForWriting(utf8Path)), writer_(fd_) {}

PieceFile::~PieceFile() {
  if (opened()) Close();
}

bool PieceFile::Close() {
  const bool written = writer_.pubsync() == 0;
  const int error = errno;
  const bool closed = CloseFile(fd_) == 0;
  fd_ = -1;
  if (!written) errno = error;
  return written && closed;
}

}  // namespace psp::tool

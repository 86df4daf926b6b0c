#pragma once
// Every byte psp-report writes, on standard output, standard error and into
// files, goes out in pieces of at most kMaxWritePiece bytes. Wine hands one
// write to a pipe to its server in one request and fails it when the request
// is cut ("partial write"); older Windows consoles refuse a single write that
// does not fit their per-process heap of 64 KB.
#include <array>
#include <cstddef>
#include <streambuf>
#include <string>

namespace psp::tool {

inline constexpr size_t kMaxWritePiece = 32 * 1024;

// A stream buffer over an open file descriptor that gathers up to
// kMaxWritePiece bytes and writes them with one call each (more only when the
// system takes fewer). After a failed write it takes nothing more; errno
// tells why. The descriptor stays the caller's.
class PieceWriter : public std::streambuf {
 public:
  explicit PieceWriter(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  ~PieceWriter() override { sync(); }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WriteGathered();

  int fd_;
  bool failed_ = false;
  std::array<char, kMaxWritePiece> buffer_;
};

// While it lives, std::cout and std::cerr write through PieceWriters over
// descriptors 1 and 2; it flushes them and puts the streams' own buffers back
// when it ends.
class StandardStreamsInPieces {
 public:
  StandardStreamsInPieces();
  ~StandardStreamsInPieces();
  StandardStreamsInPieces(const StandardStreamsInPieces&) = delete;
  StandardStreamsInPieces& operator=(const StandardStreamsInPieces&) = delete;

 private:
  PieceWriter out_{1};
  PieceWriter err_{2};
  std::streambuf* oldOut_;
  std::streambuf* oldErr_;
};

// A file created (or emptied) for writing and written in pieces; the file is
// closed when the object ends. opened() is false, with errno telling why,
// when it could not be created.
class PieceFile {
 public:
  explicit PieceFile(const std::string& utf8Path);
  ~PieceFile();
  PieceFile(const PieceFile&) = delete;
  PieceFile& operator=(const PieceFile&) = delete;

  bool opened() const { return fd_ >= 0; }
  std::streambuf* buffer() { return &writer_; }
  // Flushes and closes; false, with errno telling why, when either failed.
  bool Close();

 private:
  int fd_;
  PieceWriter writer_;
};

}  // namespace psp::tool

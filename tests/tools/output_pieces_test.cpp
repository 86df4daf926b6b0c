// psp-report writes its output in pieces of at most 32 KiB, whatever the
// command builds in memory first. A socket of packets keeps each write
// apart, so the pieces can be counted as the real program wrote them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/tools/tool_test_support.h"
#include "tools/psp_report/commands/output_pieces.h"

namespace psp::tool {
namespace {

struct Pieces {
  int exitCode = -1;
  std::vector<size_t> sizes;
  std::string joined;
};

// Runs psp-report with its standard output on a SOCK_SEQPACKET socket and
// standard error on /dev/null; each write arrives as one packet.
Pieces RunIntoPackets(const std::vector<std::string>& args) {
  Pieces result;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends) != 0) return result;
  std::vector<std::string> words{PSP_REPORT_PROGRAM};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(ends[0]);
    close(ends[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(ends[1]);
  std::vector<char> packet(1 << 20);
  for (;;) {
    const ssize_t got = recv(ends[0], packet.data(), packet.size(), MSG_TRUNC);
    if (got <= 0) break;
    result.sizes.push_back(static_cast<size_t>(got));
    result.joined.append(packet.data(), std::min(static_cast<size_t>(got), packet.size()));
  }
  close(ends[0]);
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

TEST(OutputPieces, EveryWriteOfEveryCommandFitsInAPiece) {
  const std::string big = test::FixturePath("boot_300.dat");
  const std::vector<std::vector<std::string>> cases = {
      {"--threads", "4", "json", big},           // a block's rows gathered in memory, then written
      {"--threads", "4", "csv", big, big, big},
      {"show", big, "--json"},
      {"html", big, "-o", "-"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::Message() << args[0] << " " << args[1] << " " << args[2]);
    const Pieces pieces = RunIntoPackets(args);
    EXPECT_EQ(pieces.exitCode, 0);
    EXPECT_GT(pieces.joined.size(), 2 * kMaxWritePiece);
    for (size_t size : pieces.sizes) ASSERT_LE(size, kMaxWritePiece);
    EXPECT_TRUE(pieces.joined == test::RunTool(args).out) << "not what a file receives";
  }
}

}  // namespace
}  // namespace psp::tool

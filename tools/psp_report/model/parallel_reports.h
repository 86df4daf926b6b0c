#pragma once
// Reports are independent of each other, so the fleet commands read them on
// every core, the files cut into blocks of consecutive files that workers
// take in turn. In order (the exports, boot's latest starts): each block is
// summed up into a part of its own and the parts are handed on in file
// order. In any order (summary, compare, whose sums do not depend on the
// order): each worker keeps one part for every block it reads. Either way
// what a command prints is the same as when one core reads every file in
// turn, error lines in file order too.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/psp_report/model/report_inputs.h"

namespace psp::tool {

// The number of workers: set by the command line (--threads), otherwise
// every processor the process may run on (UsableCpus).
void SetReportThreads(unsigned threads);
unsigned ReportThreads();

// work(i) for every i below count, on as many cores as ReportThreads() (the
// calling thread among them), for independent pieces of work whose results
// go to places of their own.
template <class Work>
void OnAllCores(size_t count, Work work) {
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < ReportThreads() && t < count; ++t) pool.emplace_back(run);
  run();
  for (auto& t : pool) t.join();
}

// Consecutive files a worker reads as one block: enough to keep the handing
// on cheap, few enough that blocks spread evenly.
inline constexpr size_t kFilesPerBlock = 8;

inline size_t BlockCount(const std::vector<std::string>& paths) {
  return (paths.size() + kFilesPerBlock - 1) / kFilesPerBlock;
}

// Workers for so many blocks: no more than there are blocks, at least one.
inline unsigned WorkersFor(size_t blocks) {
  return static_cast<unsigned>(std::min<size_t>(ReportThreads(), std::max<size_t>(blocks, 1)));
}

// The files of block b.
inline std::vector<std::string> BlockFiles(const std::vector<std::string>& paths, size_t b) {
  const auto first = paths.begin() + static_cast<std::ptrdiff_t>(b * kFilesPerBlock);
  const auto last = paths.begin() + static_cast<std::ptrdiff_t>(std::min(paths.size(), (b + 1) * kFilesPerBlock));
  return {first, last};
}

// One T for each thread that asks (each worker, or the calling thread on
// one core), made on its first use: for what the blocks a worker reads may
// share whatever their order, such as a cache of image names or sums that do
// not depend on the order.
template <class T>
class PerWorker {
 public:
  T& Mine() {
    std::lock_guard lock(mutex_);
    return byThread_[std::this_thread::get_id()];
  }
  // After the workers are done: each T, in no particular order.
  template <class Visit>
  void ForEach(Visit visit) {
    for (auto& [thread, t] : byThread_) visit(t);
  }

 private:
  std::mutex mutex_;
  std::map<std::thread::id, T> byThread_;
};

// In order: makePart() gives an empty part; add(part, path, report) sums a
// report up in it, failed(part, path, error), when given, takes a file that
// is no report; done(part) takes the parts in file order, on the calling thread,
// after that block's error lines went to errors. At most a few blocks per
// worker wait to be handed on, so memory stays bounded whatever the number
// of files. Returns as ForEachReport does.
template <class Part>
int ForEachReportInOrder(const std::vector<std::string>& paths, std::ostream& errors,
                            const std::function<Part()>& makePart,
                            const std::function<void(Part&, const std::string&, const report::Report&)>& add,
                            const std::function<void(Part&)>& done,
                            const std::function<void(Part&, const std::string&, const report::ReadError&)>& failed = {}) {
  const size_t blocks = BlockCount(paths);
  const unsigned threads = WorkersFor(blocks);
  auto failureTo = [&](Part& part) -> FailureSink {
    if (!failed) return {};
    return [&failed, &part](const std::string& p, const report::ReadError& e) { failed(part, p, e); };
  };
  if (threads <= 1) {
    // Block by block as well, so that no more than a block waits.
    int code = kExitOk;
    for (size_t b = 0; b < blocks; ++b) {
      Part part = makePart();
      if (ForEachReport(BlockFiles(paths, b), errors,
                        [&](const std::string& p, const report::Report& r) { add(part, p, r); },
                        failureTo(part)) != kExitOk)
        code = kExitBadReport;
      done(part);
    }
    return code;
  }
  struct Block {
    std::optional<Part> part;
    std::string errorLines;
    int code = kExitOk;
    bool ready = false;
  };
  std::vector<std::unique_ptr<Block>> results(blocks);
  std::mutex mutex;
  std::condition_variable changed;
  size_t handedOn = 0;  // blocks before this one are handed on and freed
  const size_t window = size_t{threads} + 2;
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t b; (b = next++) < blocks;) {
      {
        // Not too far ahead of the blocks handed on.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return b < handedOn + window; });
      }
      auto block = std::make_unique<Block>();
      block->part.emplace(makePart());
      std::ostringstream lines;
      block->code = ForEachReport(BlockFiles(paths, b), lines,
                                  [&](const std::string& p, const report::Report& r) { add(*block->part, p, r); },
                                  failureTo(*block->part));
      block->errorLines = lines.str();
      block->ready = true;
      std::lock_guard lock(mutex);
      results[b] = std::move(block);
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  int code = kExitOk;
  for (size_t b = 0; b < blocks; ++b) {
    std::unique_ptr<Block> block;
    {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return results[b] && results[b]->ready; });
      block = std::move(results[b]);
    }
    errors << block->errorLines;
    if (block->code != kExitOk) code = block->code;
    done(*block->part);
    {
      std::lock_guard lock(mutex);
      handedOn = b + 1;
    }
    changed.notify_all();
  }
  for (auto& t : pool) t.join();
  return code;
}

// In any order: one part per worker, made by makePart, each report added to
// the part of the worker that read it; done(part) then takes every part, on
// the calling thread, after all error lines went to errors in file order.
// For parts whose merged sum does not depend on which reports each holds.
template <class Part>
int ForEachReportInAnyOrder(const std::vector<std::string>& paths, std::ostream& errors,
                            const std::function<Part()>& makePart,
                            const std::function<void(Part&, const std::string&, const report::Report&)>& add,
                            const std::function<void(Part&)>& done) {
  const size_t blocks = BlockCount(paths);
  const unsigned threads = WorkersFor(blocks);
  if (threads <= 1) {
    Part part = makePart();
    const int code = ForEachReport(paths, errors, [&](const std::string& p, const report::Report& r) { add(part, p, r); });
    done(part);
    return code;
  }
  std::vector<std::string> errorLines(blocks);
  std::vector<int> codes(blocks, kExitOk);
  std::vector<std::optional<Part>> parts(threads);
  std::atomic<size_t> next{0};
  auto work = [&](unsigned t) {
    parts[t].emplace(makePart());
    for (size_t b; (b = next++) < blocks;) {
      std::ostringstream lines;
      codes[b] = ForEachReport(BlockFiles(paths, b), lines,
                               [&](const std::string& p, const report::Report& r) { add(*parts[t], p, r); });
      errorLines[b] = lines.str();
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);
  for (auto& t : pool) t.join();
  int code = kExitOk;
  for (size_t b = 0; b < blocks; ++b) {
    errors << errorLines[b];
    if (codes[b] != kExitOk) code = codes[b];
  }
  for (auto& part : parts) done(*part);
  return code;
}

}  // namespace psp::tool

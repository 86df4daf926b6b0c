#include "tools/psp_report/model/chain_target.h"

#include <algorithm>
#include <climits>
#include <string>

#include "tools/psp_report/model/boot_model.h"
#include "tools/psp_report/text/text_match.h"

namespace psp::tool {
namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 10 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Records without a start come before all others, so any started one wins.
int64_t LatenessOf(const BootRecord& r) { return r.startMs().value_or(INT64_MIN); }

}  // namespace

ChainTarget FindChainTarget(const BootModel& model, std::string_view query) {
  ChainTarget target;
  if (query.empty()) {
    // The last start that is not the collector's own: when start-up settled.
    target.record = model.landmarks().lastStart.record;
    target.matches = target.record ? 1 : 0;
    return target;
  }
  target.byProcessId = AllDigits(query);
  const uint64_t pid = target.byProcessId ? std::stoull(std::string(query)) : 0;
  auto find = [&](const std::string& image) {
    for (size_t i = 0; i < model.size(); ++i) {
      const BootRecord& r = model[i];
      if (target.byProcessId ? r.stored->processId != pid : r.names->key != image) continue;
      ++target.matches;
      if (!target.record || LatenessOf(r) >= LatenessOf(model[*target.record])) target.record = i;
    }
  };
  const std::string image = FoldCase(query);
  find(image);
  // "explorer" means explorer.exe, as people say it.
  if (!target.record && !target.byProcessId && !image.ends_with(".exe")) find(image + ".exe");
  return target;
}

}  // namespace psp::tool

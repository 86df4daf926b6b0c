#include "tools/psp_report/render/histogram_json.h"

#include <algorithm>
#include <limits>

#include "tools/psp_report/text/value_text.h"

namespace psp::tool {

using nlohmann::ordered_json;

ordered_json HistogramJson(const std::vector<HistogramGroup>& groups, const std::string& unit, std::string_view one,
                           std::string_view many, size_t binCount) {
  int64_t low = std::numeric_limits<int64_t>::max(), high = std::numeric_limits<int64_t>::min();
  for (const HistogramGroup& g : groups)
    for (int64_t v : g.values) low = std::min(low, v), high = std::max(high, v);
  const bool none = low > high;
  if (none) low = 0, high = 1;
  // In unsigned arithmetic: values of hostile reports span the whole range.
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  const uint64_t bins64 = std::max<uint64_t>(1, binCount);
  const uint64_t width = std::max<uint64_t>(1, span / bins64 + 1);
  const uint64_t bins = span / width + 1;
  auto binOf = [&](int64_t v) { return std::min<uint64_t>(bins - 1, (static_cast<uint64_t>(v) - static_cast<uint64_t>(low)) / width); };
  auto edge = [&](uint64_t offset) { return static_cast<int64_t>(static_cast<uint64_t>(low) + offset); };
  const std::string withUnit = unit.empty() ? "" : " " + unit;

  ordered_json counts = ordered_json::array(), groupTexts = ordered_json::array();
  std::vector<uint64_t> first(bins);
  for (size_t gi = 0; gi < groups.size(); ++gi) {
    std::vector<uint64_t> c(bins);
    for (int64_t v : groups[gi].values) ++c[binOf(v)];
    if (gi == 0) first = c;
    counts.push_back(c);
    const std::string reports = Counted(groups[gi].values.size(), one, many);
    groupTexts.push_back(groups[gi].label.empty() ? reports : groups[gi].label + ": " + reports);
  }
  ordered_json fromTexts = ordered_json::array(), toTexts = ordered_json::array(), titles = ordered_json::array();
  for (uint64_t b = 0; b < bins; ++b) {
    // The last bin ends at the greatest value, not at its edge beyond it.
    const int64_t from = edge(b * width), to = b + 1 == bins ? high : edge(b * width + width - 1);
    fromTexts.push_back(std::to_string(from));
    toTexts.push_back(std::to_string(to));
    titles.push_back(std::to_string(from) + "–" + std::to_string(to) + withUnit + ": " +
                     Counted(first[b], one, many));
  }
  return {{"low", low},
          {"width", width},
          {"bins", bins},
          {"counts", std::move(counts)},
          {"fromTexts", std::move(fromTexts)},
          {"toTexts", std::move(toTexts)},
          {"titles", std::move(titles)},
          {"groupTexts", std::move(groupTexts)},
          {"lowText", none ? std::string() : std::to_string(low)},
          {"highText", none ? std::string() : std::to_string(high) + withUnit}};
}

}  // namespace psp::tool

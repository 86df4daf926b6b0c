#pragma once
// Histograms for the pages' charts: equal bins over the values of every
// group, so that groups drawn one above the other share their axis. The page
// places bars by the bins' counts and a value in its bin by low and width;
// every label it shows comes from here.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace psp::tool {

struct HistogramGroup {
  std::string label;  // "A", "B"; "" for a chart of one group
  std::vector<int64_t> values;
};

// {"low", "width", "bins", "counts": [per group, per bin], "fromTexts",
// "toTexts" (each bin holds from up to and including to), "titles" (of the
// first group's bins: "1000–1499 ms: 12 reports"), "groupTexts" ("A: 200
// reports"), "lowText" (the least value), "highText" (the greatest, with
// the unit)}.
// one, many: what a value stands for ("report", "reports"; "machine", "machines").
nlohmann::ordered_json HistogramJson(const std::vector<HistogramGroup>& groups, const std::string& unit,
                                     std::string_view one = "report", std::string_view many = "reports",
                                     size_t binCount = 30);

}  // namespace psp::tool

// How often compare lists a change that is not there, and how often it finds
// one that is, on fleets of both generators (write_fleet's and the shaped
// fleet's), beside a reference analysis written here on its own: per figure
// over reports (files), Mann-Whitney and Kolmogorov-Smirnov, Fisher's exact
// test per image's share of reports, Benjamini-Hochberg at 5% over all.
//   bench_fleet_statistics [pairs=50] [replicates=5]
// Prints two tables (markdown): pairs of unchanged fleets with any finding,
// and planted changes found.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/fleet_reports.h"
#include "tests/tools/shaped_fleet.h"
#include "tools/psp_report/model/fleet_comparison.h"

namespace {

using psp::test::FleetReport;

// ---- The reference analysis: reports as the unit, nothing shared with compare.

struct ReferenceFigures {
  std::map<std::string, std::vector<double>> values;  // "image measure" -> one value per report
  std::map<std::string, uint64_t> presence;           // image -> reports with it
  uint64_t reports = 0;
};

std::string Lower(const std::u16string& path) {
  std::string name;
  for (char16_t c : path.substr(path.find_last_of(u'\\') == std::u16string::npos ? 0 : path.find_last_of(u'\\') + 1))
    name.push_back(c < 128 ? static_cast<char>(std::tolower(static_cast<int>(c))) : '?');
  return name;
}

ReferenceFigures ReferenceOf(const std::vector<FleetReport>& fleet) {
  ReferenceFigures f;
  for (const FleetReport& r : fleet) {
    ++f.reports;
    std::map<std::string, std::pair<double, double>> images;  // first start, cpu
    for (const auto& rec : r.report.records) {
      if (rec.imagePath.empty() || rec.imagePath == u"System") continue;
      auto [it, added] = images.try_emplace(Lower(rec.imagePath), 1e18, 0);
      if (rec.startTickMs >= 0) it->second.first = std::min(it->second.first, static_cast<double>(rec.startTickMs));
      it->second.second += static_cast<double>(rec.cpuTimeMs);
    }
    for (const auto& [name, v] : images) {
      ++f.presence[name];
      if (v.first < 1e18) f.values[name + " first start"].push_back(v.first);
      f.values[name + " cpu total"].push_back(v.second);
    }
  }
  return f;
}

double NormalTail(double z) { return std::erfc(std::abs(z) / std::sqrt(2.0)); }

double MannWhitneyP(std::vector<double> a, std::vector<double> b) {
  std::vector<std::pair<double, int>> all;
  for (double v : a) all.emplace_back(v, 0);
  for (double v : b) all.emplace_back(v, 1);
  std::sort(all.begin(), all.end());
  const double n = static_cast<double>(all.size()), na = static_cast<double>(a.size()), nb = static_cast<double>(b.size());
  double rankB = 0, ties = 0;
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    while (j < all.size() && all[j].first == all[i].first) ++j;
    const double rank = (static_cast<double>(i) + 1 + static_cast<double>(j)) / 2, t = static_cast<double>(j - i);
    ties += t * t * t - t;
    for (size_t k = i; k < j; ++k) rankB += all[k].second * rank;
    i = j;
  }
  const double u = rankB - nb * (nb + 1) / 2;
  const double sd = std::sqrt(na * nb / 12 * ((n + 1) - ties / (n * (n - 1))));
  return sd == 0 ? 1 : NormalTail((u - na * nb / 2) / sd);
}

double KolmogorovSmirnovP(std::vector<double> a, std::vector<double> b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  double d = 0;
  for (size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    const double v = std::min(a[i], b[j]);
    while (i < a.size() && a[i] == v) ++i;
    while (j < b.size() && b[j] == v) ++j;
    d = std::max(d, std::abs(static_cast<double>(i) / static_cast<double>(a.size()) - static_cast<double>(j) / static_cast<double>(b.size())));
  }
  const double ne = static_cast<double>(a.size()) * static_cast<double>(b.size()) / static_cast<double>(a.size() + b.size());
  const double lambda = (std::sqrt(ne) + 0.12 + 0.11 / std::sqrt(ne)) * d;  // Stephens
  if (lambda < 0.3) return 1;  // the series needs many terms there, and its sum is 1 to five digits
  double p = 0;
  for (int k = 1; k <= 100; ++k) p += 2 * ((k % 2) ? 1 : -1) * std::exp(-2.0 * k * k * lambda * lambda);
  return std::clamp(p, 0.0, 1.0);
}

double FisherP(uint64_t a, uint64_t na, uint64_t b, uint64_t nb) {
  const auto lf = [](double x) { return std::lgamma(x + 1); };
  const uint64_t k = a + b, n = na + nb;
  auto logP = [&](uint64_t x) {
    return lf(double(k)) + lf(double(n - k)) + lf(double(na)) + lf(double(nb)) - lf(double(n)) - lf(double(x)) -
           lf(double(na - x)) - lf(double(k - x)) - lf(double(nb - k + x));
  };
  const double seen = logP(a);
  double p = 0;
  for (uint64_t x = k > nb ? k - nb : 0; x <= std::min(k, na); ++x)
    if (logP(x) <= seen + 1e-7) p += std::exp(logP(x));
  return std::min(1.0, p);
}

// What the reference lists: figure names ("image measure", "image share").
std::set<std::string> ReferenceFindings(const ReferenceFigures& a, const ReferenceFigures& b) {
  std::vector<std::pair<double, std::string>> tests;
  for (const auto& [item, va] : a.values) {
    const auto it = b.values.find(item);
    if (it == b.values.end() || va.size() < 5 || it->second.size() < 5) continue;
    tests.emplace_back(MannWhitneyP(va, it->second), item);
    tests.emplace_back(KolmogorovSmirnovP(va, it->second), item);
  }
  std::map<std::string, std::pair<uint64_t, uint64_t>> present;
  for (const auto& [k, n] : a.presence) present[k].first = n;
  for (const auto& [k, n] : b.presence) present[k].second = n;
  for (const auto& [k, n] : present)
    if (std::max(n.first, n.second) >= 5) tests.emplace_back(FisherP(n.first, a.reports, n.second, b.reports), k + " share");
  std::sort(tests.begin(), tests.end());
  size_t taken = 0;
  for (size_t i = 0; i < tests.size(); ++i)
    if (tests[i].first <= 0.05 * static_cast<double>(i + 1) / static_cast<double>(tests.size())) taken = i + 1;
  std::set<std::string> out;
  for (size_t i = 0; i < taken; ++i) out.insert(tests[i].second);
  return out;
}

// ---- compare itself.

psp::tool::FleetFigures FiguresOf(const std::vector<FleetReport>& fleet) {
  psp::tool::FleetFigures f;
  for (const FleetReport& r : fleet) f.Add(r.fileName, r.report);
  return f;
}

// Names of what compare lists, as the reference names them.
std::set<std::string> CompareFindings(const psp::tool::Comparison& c, bool withFailedCollections = true) {
  std::set<std::string> out;
  for (const auto& f : c.changes) out.insert(f.item.key + " " + f.item.measure);
  for (const auto* list : {&c.appeared, &c.vanished, &c.shares})
    for (const auto& f : *list) out.insert(f.item.key + " share");
  if (withFailedCollections && c.failedCollections && c.failedCollections->listed) out.insert("failed collections");
  return out;
}

struct Pair {
  std::vector<FleetReport> a, b;
};

struct Counts {
  int pairs = 0, ours = 0, reference = 0;
};

Counts Run(int pairs, const std::function<Pair(int)>& make, const std::string& target, bool failedCollectionsCount = true) {
  Counts c;
  for (int i = 0; i < pairs; ++i) {
    const Pair p = make(i);
    const auto ours = CompareFindings(psp::tool::CompareFleets(FiguresOf(p.a), FiguresOf(p.b), {}), failedCollectionsCount);
    const auto ref = ReferenceFindings(ReferenceOf(p.a), ReferenceOf(p.b));
    ++c.pairs;
    if (target.empty()) {
      c.ours += !ours.empty();
      c.reference += !ref.empty();
    } else {
      c.ours += ours.count(target) != 0;
      c.reference += ref.count(target) != 0;
    }
  }
  return c;
}

psp::test::FleetPlan Plain(uint64_t seed, uint32_t machines) {
  psp::test::FleetPlan p;
  p.seed = seed;
  p.machines = machines;
  return p;
}

psp::test::ShapedFleetPlan Shaped(uint64_t seed, uint32_t machines) {
  psp::test::ShapedFleetPlan p;
  p.seed = seed;
  p.machines = machines;
  return p;
}

std::string Cell(const Counts& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%d of %d (%.0f%%) | %d", c.ours, c.pairs, 100.0 * c.ours / c.pairs, c.reference);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : 50;
  const int replicates = argc > 2 ? std::atoi(argv[2]) : 5;
  const uint32_t sizes[] = {30, 100, 200, 1000};

  std::printf("Unchanged pairs with any finding: compare | the reference, %d pairs a row\n\n", pairs);
  std::printf("| fleets | write_fleet | shaped fleet |\n|---|---|---|\n");
  for (const uint32_t n : sizes) {
    const Counts plain = Run(pairs, [&](int i) {
      return Pair{psp::test::MakeFleet(Plain(1000 + 2 * i, n)), psp::test::MakeFleet(Plain(1001 + 2 * i, n))};
    }, "");
    const Counts shaped = Run(pairs, [&](int i) {
      return Pair{psp::test::MakeShapedFleet(Shaped(1000 + 2 * i, n)), psp::test::MakeShapedFleet(Shaped(1001 + 2 * i, n))};
    }, "");
    std::printf("| %u machines against %u | %s | %s |\n", n, n, Cell(plain).c_str(), Cell(shaped).c_str());
    std::fflush(stdout);
  }
  const Counts clustered = Run(pairs, [&](int i) {
    psp::test::ShapedFleetPlan a = Shaped(3000 + 2 * i, 20);
    a.boots = 5;
    return Pair{psp::test::MakeShapedFleet(a), psp::test::MakeShapedFleet(Shaped(3001 + 2 * i, 100))};
  }, "");
  std::printf("| 20 machines of 5 boots against 100 of 1 | | %s |\n", Cell(clustered).c_str());
  const auto withFailed = [&](int i) {
    psp::test::ShapedFleetPlan b = Shaped(5001 + 2 * i, 200);
    b.extraFailed = 20;
    return Pair{psp::test::MakeShapedFleet(Shaped(5000 + 2 * i, 200)), psp::test::MakeShapedFleet(b)};
  };
  const Counts failed = Run(pairs, withFailed, "", false);
  std::printf("| 200 against 200 and 20 more failed collections: any finding but failed collections | | %s |\n",
              Cell(failed).c_str());
  const Counts failedFound = Run(pairs, withFailed, "failed collections");
  std::printf("| the same: failed collections listed | | %d of %d |\n\n", failedFound.ours, failedFound.pairs);
  std::fflush(stdout);

  std::printf("Planted changes found: compare | the reference, of %d replicates a cell\n\n", replicates);
  struct Effect {
    const char* name;
    std::function<void(psp::test::FleetPlan&, psp::test::FleetPlan&)> plain;
    std::function<void(psp::test::ShapedFleetPlan&, psp::test::ShapedFleetPlan&)> shaped;
    std::string target;
  };
  const Effect effects[] = {
      {"explorer median +300 ms", [](auto&, auto& b) { b.startShiftMs["explorer.exe"] = 300; },
       [](auto&, auto& b) { b.startShiftMs["explorer.exe"] = 300; }, "explorer.exe first start"},
      {"explorer median +1000 ms", [](auto&, auto& b) { b.startShiftMs["explorer.exe"] = 1000; },
       [](auto&, auto& b) { b.startShiftMs["explorer.exe"] = 1000; }, "explorer.exe first start"},
      {"explorer +5 s on 10% of machines", [](auto&, auto& b) { b.tailShiftMs["explorer.exe"] = {10, 5000}; },
       [](auto&, auto& b) { b.tailShiftMs["explorer.exe"] = {10, 5000}; }, "explorer.exe first start"},
      {"an image on 5% of machines, then 15%",
       [](auto& a, auto& b) { a.percentOfMachines["SearchIndexer.exe"] = 5, b.percentOfMachines["SearchIndexer.exe"] = 15; },
       [](auto& a, auto& b) { a.percentOfMachines["rareagent.exe"] = 5, b.percentOfMachines["rareagent.exe"] = 15; },
       ""},
  };
  std::printf("| change | machines | write_fleet: compare | reference | shaped fleet: compare | reference |\n"
              "|---|---|---|---|---|---|\n");
  for (const Effect& e : effects) {
    for (const uint32_t n : {30u, 200u, 1000u}) {
      const Counts plain = Run(replicates, [&](int i) {
        auto a = Plain(7000 + 2 * i, n), b = Plain(7001 + 2 * i, n);
        e.plain(a, b);
        return Pair{psp::test::MakeFleet(a), psp::test::MakeFleet(b)};
      }, e.target.empty() ? "searchindexer.exe share" : e.target);
      const Counts shaped = Run(replicates, [&](int i) {
        auto a = Shaped(7000 + 2 * i, n), b = Shaped(7001 + 2 * i, n);
        e.shaped(a, b);
        return Pair{psp::test::MakeShapedFleet(a), psp::test::MakeShapedFleet(b)};
      }, e.target.empty() ? "rareagent.exe share" : e.target);
      std::printf("| %s | %u | %d | %d | %d | %d |\n", e.name, n, plain.ours, plain.reference, shaped.ours, shaped.reference);
      std::fflush(stdout);
    }
  }
  for (const uint32_t n : {30u, 200u, 1000u}) {
    const Counts later = Run(replicates, [&](int i) {
      auto a = Shaped(9000 + i, n), b = a;
      b.firstBoot = 1;
      b.laterBootShiftMs["explorer.exe"] = 300;
      return Pair{psp::test::MakeShapedFleet(a), psp::test::MakeShapedFleet(b)};
    }, "explorer.exe first start");
    std::printf("| the same machines, explorer +300 ms on the second boot | %u | | | %d | %d |\n", n, later.ours, later.reference);
  }
  return 0;
}

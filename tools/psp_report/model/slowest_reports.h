#pragma once
// The reports a reader of a fleet looks into first: those that reached a
// landmark latest, the tail of each landmark's spread.
#include <cstddef>
#include <functional>
#include <vector>

#include "tools/psp_report/model/boot_landmarks.h"

namespace psp::tool {

// Up to count of reports 0..reports-1 (landmarksOf(i) gives report i's), in
// turns: each landmark (the images', then the last start) gives its latest
// report not chosen yet, until count are chosen or none is left. Equal
// values go by report order. In the order chosen.
std::vector<size_t> SlowestReports(size_t reports, const std::function<const BootLandmarks&(size_t)>& landmarksOf,
                                   size_t count);

}  // namespace psp::tool

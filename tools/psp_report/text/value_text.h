#pragma once
// One text for each kind of value, for every output meant for people: the
// terminal commands, the SVG and the pages (which receive these texts and
// format nothing themselves). Machine-readable outputs carry raw values.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace psp::tool {

// What stands for a value that was not taken or does not apply.
inline constexpr std::string_view kNotAvailable = "n/a";

// A whole number: "15000", "-250"; "n/a" when there is none.
std::string NumberText(const std::optional<int64_t>& v);
// Milliseconds with their unit: "15000 ms"; "n/a" when there are none.
std::string MsText(const std::optional<int64_t>& ms);
// A time span for people: "850 ms" below a second, else "6.8 s".
std::string DurationText(int64_t ms);
// Milliseconds as seconds with a given number of decimals: "15 s", "1.50 s"
// (axis ticks); the figure alone under a title in seconds: "4.012".
std::string SecondsText(double ms, int decimals);
std::string SecondsFigure(double ms, int decimals);
// Seconds as a person gave them, to the millisecond without trailing zeros:
// "3723.004", "10".
std::string SecondsAsGiven(double seconds);
// Milliseconds -> "1d 02:03:04.567" or "02:03:04.567".
std::string Uptime(uint64_t ms);

// A shift with its sign: "+1924", "-5", "0".
std::string SignedText(int64_t v);
// An interval of two texts: "[+1733, +2105]".
std::string IntervalText(const std::string& low, const std::string& high);
// A share of 1 as a percentage, one decimal: "12.5%"; signed: "+3.1%".
std::string ShareText(double share);
std::string SignedShareText(double share);
// A rate a person set, as a percentage without trailing zeros: "5%", "2.5%".
std::string RateText(double share);
// A p-value to two significant digits ("0.032", "0.5", "1"); below 0.001
// only the bound, "< 0.001": past it the tests here say little more, and no
// verdict at the rates used turns on it.
std::string PValueText(double p);
// A figure that may be binned: "1234", "~1234" when approximate, "n/a".
std::string ApproximateText(const std::optional<int64_t>& v, bool approximate);

// 1536 -> "1.5 KiB"; 999 -> "999 B"; 1048575 -> "1.0 MiB".
std::string HumanBytes(uint64_t bytes);
// 12345 -> "12k"; 999 -> "999"; 999999 -> "1.0M".
std::string HumanCount(uint64_t count);
// A count with its noun in the right number: "1 process", "3 processes".
std::string Counted(uint64_t n, std::string_view one, std::string_view many);
// What a page says of the files it could not read: "1 of 300 files is left
// out of every figure above, ...".
std::string LeftOutText(uint64_t unreadable, uint64_t files);

// FILETIME (100 ns since 1601, UTC) -> "2026-12-23 06:18:21 UTC".
std::string UtcDate(uint64_t fileTime);
// The same, or "n/a" when there is none.
std::string DateText(const std::optional<uint64_t>& fileTime);
// FILETIME -> "2026-12-23T06:18:21Z", the form SQL engines read as a timestamp.
std::string IsoUtc(uint64_t fileTime);
// The same to the millisecond, "2026-12-23T06:18:21.004Z", for the exports.
std::string IsoUtcMillis(uint64_t fileTime);

}  // namespace psp::tool

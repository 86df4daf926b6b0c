#include "tools/psp_report/model/record_view.h"

#include <string_view>

#include "tools/psp_report/model/image_names.h"
#include "tools/psp_report/text/utf8_text.h"

namespace psp::tool {

MeasuresTaken MeasuresOf(const report::ReportRecord& r) {
  // The collectors' order of reads, and so what each stage leaves, is the
  // format's: MeasuresHeldAt states it beside the stage codes.
  const report::MeasuresHeld held = report::MeasuresHeldAt(r.failureStage);
  const bool anyCounter = (r.readOperations | r.writeOperations | r.readBytes | r.writeBytes) != 0;
  return {held.start, held.cpu,
          held.counters == report::CountersHeld::kYes ||
              (held.counters == report::CountersHeld::kUnlessAllZero && anyCounter)};
}

std::optional<int64_t> StartMs(const report::ReportRecord& r) {
  if (!MeasuresOf(r).start) return std::nullopt;
  return r.startTickMs;
}
std::optional<int64_t> CpuMs(const report::ReportRecord& r) {
  if (!MeasuresOf(r).cpu) return std::nullopt;
  return r.cpuTimeMs;
}
std::optional<uint64_t> ReadOps(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.readOperations;
}
std::optional<uint64_t> WriteOps(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.writeOperations;
}
std::optional<uint64_t> ReadBytes(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.readBytes;
}
std::optional<uint64_t> WriteBytes(const report::ReportRecord& r) {
  if (!MeasuresOf(r).io) return std::nullopt;
  return r.writeBytes;
}

std::string StartCannotBeRight(const report::ReportRecord& r, uint64_t uptimeMs) {
  return StartCannotBeRight(StartMs(r), uptimeMs);
}

std::string StartCannotBeRight(std::optional<int64_t> start, uint64_t uptimeMs) {
  if (!start) return "";
  if (*start < 0) return "negative start tick";
  if (uptimeMs != 0 && static_cast<uint64_t>(*start) > uptimeMs) return "start after the collection";
  return "";
}

std::string CpuCannotBeRight(const report::ReportRecord& r) {
  const auto cpu = CpuMs(r);
  return cpu && *cpu < 0 ? "negative CPU time" : "";
}

namespace {

// A measure's text, in ms with the unit or alone under a title in ms, and
// flagged with " !" and its kind when it cannot be right.
KindedText Figure(const std::optional<int64_t>& v, bool cannotBeRight, bool withUnit) {
  if (!v) return NumberOrNotAvailable(v);
  const std::string text = withUnit ? MsText(v) : std::to_string(*v);
  if (cannotBeRight) return {text + " !", TextKind::kCannotBeRight};
  return {text};
}

}  // namespace

KindedText StartText(const report::ReportRecord& r, uint64_t uptimeMs) {
  return Figure(StartMs(r), !StartCannotBeRight(r, uptimeMs).empty(), false);
}
KindedText CpuText(const report::ReportRecord& r) { return Figure(CpuMs(r), !CpuCannotBeRight(r).empty(), false); }
KindedText StartMsText(const report::ReportRecord& r, uint64_t uptimeMs) {
  return Figure(StartMs(r), !StartCannotBeRight(r, uptimeMs).empty(), true);
}
KindedText CpuMsText(const report::ReportRecord& r) { return Figure(CpuMs(r), !CpuCannotBeRight(r).empty(), true); }


std::string StageName(uint32_t stage) {
  if (stage == StageNone) return "";
  const char* name = report::FailureStageName(stage);
  return name ? name : "stage " + std::to_string(stage);
}

std::string_view Win32ErrorName(uint32_t code) {
  switch (code) {
    case 1: return "invalid function";
    case 2: return "file not found";
    case 3: return "path not found";
    case 5: return "access denied";
    case 6: return "invalid handle";
    case 8: return "not enough memory";
    case 24: return "bad length";
    case 31: return "device not functioning";
    case 87: return "invalid parameter";
    case 122: return "buffer too small";
    case 126: return "module not found";
    case 299: return "partial copy";
    case 998: return "invalid memory access";
    case 1314: return "privilege not held";
    case 1450: return "no system resources";
    default: return "";
  }
}

std::string ErrorWithName(uint32_t code) {
  const std::string_view name = Win32ErrorName(code);
  return std::to_string(code) + (name.empty() ? "" : " " + std::string(name));
}

std::string StageWithError(const report::ReportRecord& r) {
  if (r.failureStage == StageNone) return "";
  std::string s = StageName(r.failureStage);
  if (r.lastError != 0) s += " (" + ErrorWithName(r.lastError) + ")";
  return s;
}

std::string ImageName(const report::ReportRecord& r) { return ToPrintableUtf8(StoredImageName(r)); }

std::string ShownImageName(const report::ReportRecord& r) {
  std::string name = ImageName(r);
  return name.empty() ? std::string(kNoImageName) : name;
}

KindedText FailureText(const report::ReportRecord& r) { return {StageWithError(r), TextKind::kFailure}; }

TableCell ProcessLabel(const report::ReportRecord& r) {
  TableCell label(ShownImageName(r));
  const std::string stage = StageWithError(r);
  if (!stage.empty()) label.parts.push_back({"  [" + stage + "]", TextKind::kFailure});
  return label;
}

}  // namespace psp::tool

#include "tools/psp_report/text/p_value_text.h"

#include <cstdio>

namespace psp::tool {

std::string PValueText(double p) {
  if (p < 0.001) return "< 0.001";
  char text[32];
  std::snprintf(text, sizeof text, "%.2g", p);
  return text;
}

}  // namespace psp::tool

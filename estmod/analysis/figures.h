// A figure of the allocation report as printf's format gives it: the reports
// write every value through this one place.
#pragma once

#include <cstdio>
#include <string>

namespace estmod::analysis {

inline std::string formatted(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace estmod::analysis

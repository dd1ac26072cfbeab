// A benchmark's deck read whole from its file, the bytes as they are: the
// programs of bench/ time runs of a deck held in memory.
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace bench {

// The file's bytes; none, with the reason on the error stream under the program's name, when it cannot be read.
inline std::optional<std::string> read_deck(const char* program, const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", program, path);
    return std::nullopt;
  }
  return text.str();
}

}  // namespace bench

// The deck corpus: every acceptance, regression and example deck, with the
// files beside it, in one place for every test that goes through them all.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace estmod::testing {

// The directories of the corpus.
inline std::vector<std::string> corpus_dirs() {
  return {ESTMOD_TESTDATA "/acceptance", ESTMOD_TESTDATA "/regression", ESTMOD_SOURCE_DIR "/examples"};
}

// The files of the corpus with the extension (".dat", ".lst"), in path order.
inline std::vector<std::filesystem::path> corpus_files(const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const std::string& dir : corpus_dirs())
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == extension) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The paths of its decks.
inline std::vector<std::string> corpus_decks() {
  std::vector<std::string> decks;
  for (const auto& p : corpus_files(".dat")) decks.push_back(p.string());
  return decks;
}

}  // namespace estmod::testing

// Test support: the rows of a results file as Python's csv module reads them
// (tests/e2e/read_csv.py, which also checks every row), for the tests that
// hold the file's values against the listing or against a survey.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace estmod::testing {

struct Row {
  int run = 0;  // 0 where the field is empty
  std::string table;
  int section = 0;  // 0 where the field is empty
  std::string quantity;
  std::string unit;
  std::string text;  // the value as written
  float value = 0.0f;
};

// A failure when the reader finds anything wrong with the file.
inline std::vector<Row> read_back(const std::string& path) {
  const std::string command = "python3 '" ESTMOD_SOURCE_DIR "/tests/e2e/read_csv.py' '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::string out;
  char buf[65536];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  if (status != 0) {
    ADD_FAILURE() << "the CSV reader refused " << path << ":\n" << out;
    return {};
  }
  std::vector<Row> rows;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Row r;
    std::string run, section;
    std::getline(fields, run, '\t');
    std::getline(fields, r.table, '\t');
    std::getline(fields, section, '\t');
    std::getline(fields, r.quantity, '\t');
    std::getline(fields, r.unit, '\t');
    std::getline(fields, r.text);
    r.run = run.empty() ? 0 : std::stoi(run);
    r.section = section.empty() ? 0 : std::stoi(section);
    r.value = std::strtof(r.text.c_str(), nullptr);
    rows.push_back(r);
  }
  return rows;
}

}  // namespace estmod::testing

// Names for the cases of a parameterized test, made from the sentence that
// describes each case: GoogleTest takes only letters, digits and underscores.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace estmod::testing {

// Each word capitalised and joined, anything but letters and digits left
// out: "10 out, 9.5 in" is 10Out95In.
inline std::string case_name(const std::string& what) {
  std::string name;
  bool word_start = true;
  for (const unsigned char ch : what) {
    if (std::isspace(ch)) {
      word_start = true;
    } else if (std::isalnum(ch)) {
      name += static_cast<char>(word_start ? std::toupper(ch) : ch);
      word_start = false;
    }
  }
  return name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P for cases with a `what`.
struct NamedByWhat {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return case_name(info.param.what);
  }
};

}  // namespace estmod::testing

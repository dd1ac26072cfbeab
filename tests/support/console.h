// The estmod binary on a pseudo-terminal of its own, the terminal being its
// console: what it shows there is read back, answers are typed into it.
// Standard input is empty and standard output a pipe, so that a prompt sent
// there instead of to the console is seen; or, when asked for, standard
// output is the terminal too, as when a person runs the program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {

class Console {
 public:
  explicit Console(const std::vector<std::string>& args, bool output_on_terminal = false);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Waits (10 s at most) until the terminal shows text after what the last
  // expect matched; false if it never does.
  bool expect(const std::string& text);
  void type(const std::string& text);
  // Waits for the end of the program. out is standard output; screen() then
  // holds everything the terminal showed.
  ProcessResult finish();
  const std::string& screen() const { return screen_; }

 private:
  bool read_some(int timeout_ms);
  pid_t pid_ = -1;
  int master_ = -1;
  int out_ = -1;
  int err_ = -1;
  bool closed_ = false;
  std::string screen_;
  size_t seen_ = 0;
};

}  // namespace estmod::testing

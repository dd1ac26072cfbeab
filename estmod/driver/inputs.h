// The read trace that lists the inputs of a deck (include/estmod/inputs.h):
// each field a change can name, as it is read, with its card.
#pragma once

#include <string>
#include <vector>

#include "estmod/cards/readtrace.h"
#include "estmod/inputs.h"

namespace estmod {

class InputsTrace final : public ReadTrace {
 public:
  explicit InputsTrace(std::vector<InputField>& out) : out_(out) {}
  void card(const CardTaken& c) override;
  void field(const FieldTaken& f) override;
  void missing(const CardTaken&) override {}
  void unread(int, std::string_view) override {}
  void unread_end(bool, bool) override {}

 private:
  std::vector<InputField>& out_;
  int card_ = 0;
  std::string card_text_;
  int runs_ = 0;  // run cards read
};

}  // namespace estmod

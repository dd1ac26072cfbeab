// The deck map (--explain): every card of the deck in order, with the routine
// that read it, what the card holds and, field by field, its columns, text,
// value and meaning; the cards never read; where and why the program ended.
// Fed by the read trace as the deck is read and by the stop record.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/readtrace.h"
#include "estmod/report/output.h"

namespace estmod::report {

// The first line of every map begins with this.
inline constexpr std::string_view kDeckMapHeading = "ESTMOD deck map of ";

// True when text (the start of an existing file) is a map this program wrote.
bool is_deck_map(std::string_view text);

class DeckMap : public Output, public ReadTrace {
 public:
  // Writes to out, which the map closes in finish() unless it is standard
  // output; deck_name is shown in the heading (its last path component).
  DeckMap(std::FILE* out, std::string name, const std::string& deck_path);
  ~DeckMap() override;

  // The most cards listed one by one after the end; the rest are counted.
  static constexpr int kUnreadListed = 100;

  void card(const CardTaken&) override;
  void field(const FieldTaken&) override;
  void missing(const CardTaken&) override;
  void unread(int number, std::string_view text) override;
  void stopped(const StopRecord&) override;
  bool finish(std::string& err) override;

 private:
  void line(const std::string& s);
  std::FILE* out_;
  std::string name_;
  bool failed_ = false;  // a write did not succeed
  int last_card_ = 0;    // the last card read
  std::string last_purpose_;
  bool missing_ = false;  // the deck ended where a card was needed
  bool failed_field_ = false;
  bool stopped_ = false;
  StopRecord stop_;
  std::vector<std::string> unread_;  // the first kUnreadListed, as map lines
  int unread_count_ = 0;
  int unread_first_ = 0;
  int unread_last_ = 0;
};

}  // namespace estmod::report

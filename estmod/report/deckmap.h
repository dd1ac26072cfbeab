// The deck map (--explain): every card of the deck in order, with the routine
// that read it, what the card holds and, field by field, its columns, text,
// value and meaning; the cards never read; where and why the program ended.
// Fed by the read trace as the deck is read and by the stop record.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "estmod/cards/readtrace.h"
#include "estmod/report/outfile.h"
#include "estmod/report/output.h"

namespace estmod::report {

// The first line of every map begins with this.
inline constexpr std::string_view kDeckMapHeading = "ESTMOD deck map of ";
// The lines after the heading that say how to read the map.
inline constexpr std::string_view kDeckMapIntro[] = {
    "",
    "Every card in deck order: the routine that read it and what the card holds, then one line",
    "per field read: its columns, its text on the card, the value as read and what it means.",
    "A blank numeric field, or one past the end of a short card, reads as zero.",
};

class DeckMap : public Output, public ReadTrace {
 public:
  // fd: the map's file, opened and cut (for "-", a copy of standard
  // output), closed by the map; name: as given, for diagnostics. The heading
  // names the deck by the last component of deck_path.
  DeckMap(int fd, std::string name, const std::string& deck_path);

  // The most cards listed one by one after the end; the rest are counted.
  static constexpr int kUnreadListed = 100;

  void card(const CardTaken&) override;
  void field(const FieldTaken&) override;
  void missing(const CardTaken&) override;
  void unread(int number, std::string_view text) override;
  void unread_end(bool complete, bool pending) override {
    unread_complete_ = complete;
    unread_pending_ = pending;
  }
  void stopped(const StopRecord&) override;
  bool finish(std::string& err) override;
  bool whole() const override { return !file_.failed(); }

 private:
  void line(const std::string& s);
  void rest_of_card();
  OutFile file_;
  int last_card_ = 0;  // the last card read
  std::string last_purpose_;
  std::string card_text_;  // of the card at hand, bounded
  int read_to_ = 0;        // the last column its fields took
  bool stopped_ = false;
  StopRecord stop_;
  std::vector<std::string> unread_;  // the first kUnreadListed, as map lines
  int unread_count_ = 0;
  bool unread_complete_ = true;  // every card after the end was looked at
  bool unread_pending_ = false;  // a pipe or terminal held no more at that time
  int unread_first_ = 0;
  int unread_last_ = 0;
};

}  // namespace estmod::report

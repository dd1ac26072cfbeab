// The picture of a run: one self-contained SVG document with a panel for each
// results block and for each dissolved-oxygen or combined table, headed by
// the deck's title, written when the run ends (also after a stop). A survey
// is drawn on the panels of the runs it was held against.
#pragma once

#include <array>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/report/outfile.h"
#include "estmod/report/output.h"
#include "estmod/results.h"

namespace estmod::report {

// Every document starts with these bytes; an existing file that does is an
// earlier picture of this program and may be replaced (is_svg_head).
extern const std::string_view kSvgHead;

// A deck of many run cards keeps its picture small: up to kEveryPanel panels
// are all drawn; beyond, the last results block of each constituent and the
// last kTablesKept tables, with a note of what was left out.
constexpr int kEveryPanel = 30;
constexpr int kTablesKept = 24;

// What the document needs of the records, kept as they arrive (bounded).
class Picture {
 public:
  void network(const NetworkRecord& r);
  void run_ended(const RunRecord& r);
  void stopped(const StopRecord& r);
  void observed(const SurveyRecord& r) { observed_ = r.quantities; }
  std::string document() const;

  // An uncertainty analysis's spread of a table's dissolved oxygen or of a
  // results block: the band from the 5th to the 95th percentile, drawn behind
  // the deck's own line, and for a table with a standard the probability of
  // each section being below it.
  struct Band {
    bool table = true;  // a table's dissolved oxygen, else the run's results block
    int run = 0;
    TableKind kind = TableKind::DissolvedOxygen;
    std::vector<double> low, high;  // per section, mg/L
    std::vector<double> below;      // per section; empty without a standard
  };
  // What a dissolved-oxygen standard and an allocation add to every table's
  // panel: the standard as a labelled line and the sections below it marked;
  // with a margin, the target (standard + margin) as a second labelled line
  // and the sections below it only marked apart; the dissolved oxygen of the
  // allocation's run as a line of its own, its minimum labelled; an
  // uncertainty analysis's bands.
  struct Allocated {
    std::optional<float> standard;
    float margin = 0.0f;             // mg/L
    std::vector<OxygenTable> after;  // by run and kind, as the panels
    std::string after_name;          // its name in the legend
    std::vector<Band> bands;         // an uncertainty analysis's
  };
  void standard(float mg_per_l, float margin) {
    allocated_.standard = mg_per_l;
    allocated_.margin = margin;
  }
  void after(std::vector<OxygenTable> tables, std::string name) {
    allocated_.after = std::move(tables);
    allocated_.after_name = std::move(name);
  }
  void bands(std::vector<Band> b) { allocated_.bands = std::move(b); }

  struct Panel {
    int run = 0;
    bool is_table = false;
    Constituent constituent = Constituent::Chlorides;  // of a results block
    bool nitrogenous = false;                          // of a results block
    TableKind kind = TableKind::DissolvedOxygen;       // of a table
    std::vector<float> values;                         // a results block
    std::vector<int> loaded;                           // the sections its load cards name
    std::vector<LoadName> load_names;                  // the words its load cards carry
    std::vector<OxygenRow> rows;                       // a table
  };

 private:
  // A line under the panels: a note of what was left out, or a line of a stop.
  struct Note {
    std::string text;  // XML text
    bool stop = false;
  };
  void add(Panel p);
  std::vector<const Panel*> drawn() const;
  std::vector<Note> notes(const std::vector<const Panel*>& panels) const;

  std::optional<NetworkRecord> network_;
  std::optional<StopRecord> stop_;
  int runs_ = 0;
  int panels_ = 0;
  int tables_ = 0;
  std::vector<Panel> every_;                  // while panels_ <= kEveryPanel
  std::array<std::optional<Panel>, 3> last_;  // the last results block of each constituent
  std::deque<Panel> last_tables_;             // the last kTablesKept tables
  std::vector<ObservedQuantity> observed_;    // a survey, drawn on the panels of the runs it was held against
  Allocated allocated_;
};

// The picture as an output of the run. The document is written at finish(),
// so that a stop still gives a whole one. fd: the picture file, opened and
// cut, which the SvgOutput closes; -1 keeps the document in memory only (the
// fuzzer). name: as given, for diagnostics.
class SvgOutput : public Output {
 public:
  // fd: the picture's file, opened and cut, or -1 to keep the document in
  // memory only; name: as given, for diagnostics.
  SvgOutput(int fd, std::string name) : file_(fd, "the SVG file", std::move(name)) {}
  void network(const NetworkRecord& r) override { picture_.network(r); }
  void run_ended(const RunRecord& r) override { picture_.run_ended(r); }
  void stopped(const StopRecord& r) override { picture_.stopped(r); }
  void observed(const SurveyRecord& r) override { picture_.observed(r); }
  void standard(float mg_per_l, float margin) { picture_.standard(mg_per_l, margin); }
  void after(std::vector<OxygenTable> tables, std::string name) { picture_.after(std::move(tables), std::move(name)); }
  void bands(std::vector<Picture::Band> b) { picture_.bands(std::move(b)); }
  bool finish(std::string& err) override;
  bool whole() const override { return !file_.failed(); }
  const std::string& document() const { return document_; }

 private:
  OutFile file_;
  Picture picture_;
  std::string document_;
};

}  // namespace estmod::report

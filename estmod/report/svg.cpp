// The picture's document: the heading, one panel per results block and per
// dissolved-oxygen or combined table, the notes of what was left out and of
// a stop. Positions come from the exact values; labels carry a few digits.
#include "estmod/report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "estmod/report/svg_panels.h"
#include "estmod/report/xmltext.h"

namespace estmod::report {

const std::string_view kSvgHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!-- estmod: results picture";

namespace {

using namespace draw;

// Below the page's heading the panels; below them the notes.
constexpr double kHeading = 84;
constexpr double kNoteLine = 20;
constexpr size_t kLineChars = 110;  // of a 12-pixel note line
const char* const kStopColour = "#8a1c1c";

// A note for each quantity of a survey whose panel a deck of many panels
// leaves out.
std::vector<std::string> observed_not_drawn(const std::vector<const Picture::Panel*>& panels,
                                            const std::vector<ObservedQuantity>& observed) {
  std::vector<std::string> notes;
  for (const ObservedQuantity& q : observed) {
    if (!q.held()) continue;
    const bool on_table = q.quantity == Observable::Deficit || q.quantity == Observable::DissolvedOxygen;
    bool drawn = false;
    for (const Picture::Panel* p : panels)
      drawn = drawn || (p->run == q.run && p->is_table == on_table && (on_table || observed_on(observed, *p) == &q));
    if (!drawn)
      notes.push_back("The observed " + std::string(observable_name(q.quantity)) + " is held against run " +
                      std::to_string(q.run) + ", whose panel is not drawn; the CSV file holds its fit.");
  }
  return notes;
}

double panel_height(const Picture::Panel& p, int legend_rows) {
  return kPlotTop + kLegendRow * (legend_rows - 1) + (p.is_table ? kTablePlot : kResultsPlot) + kBelowPlot;
}

// The font size, at most `size`, at which n characters of at most `em` font
// sizes each fit across the page between the margins.
std::string fitted(double size, double em, size_t n) {
  const double room = kWidth - 2 * kMargin;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", n == 0 ? size : std::min(size, room / (em * static_cast<double>(n))));
  return buf;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The deck's title, the line under it and the rule across the page.
void heading(Writer& w, const std::optional<NetworkRecord>& network, int runs, double height) {
  w.out += kSvgHead;
  w.out += " (SVG 1.1) -->\n";
  static_assert(kWidth == static_cast<int>(kWidth), "the page is a whole number of pixels wide");
  const std::string width = std::to_string(static_cast<int>(kWidth)), h = num(height);
  w.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + width + " " + h + "\" font-family=\"Helvetica, Arial, sans-serif\">\n";
  const std::string title = network ? trimmed(network->title) : std::string();
  const std::string shown = title.empty() ? std::string() : xml_text(title, 60);
  w.out += "<title>" + (shown.empty() ? std::string("estmod results") : shown) + "</title>\n";
  w.rect(0, 0, kWidth, height, "fill=\"#ffffff\"");

  // The widest bold capital is about one font size wide.
  if (!shown.empty())
    w.text(kMargin, 36, shown,
           "class=\"deck-title\" font-size=\"" + fitted(20, 1.0, shown_chars(shown)) +
               "\" font-weight=\"bold\" fill=\"#1a1a1a\"");
  else
    w.text(kMargin, 36, network ? "(deck without a title)" : "(the deck stopped before its system card was read)",
           "class=\"deck-title\" font-size=\"20\" font-style=\"italic\" fill=\"#666\"");
  std::string sub = "Steady-state results by section";
  if (network && network->whole)
    sub += ", " + std::to_string(network->sections) + (network->sections == 1 ? " section" : " sections");
  sub += ", " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
  w.text(kMargin, 58, sub + " (estmod)", "font-size=\"13\" fill=\"#555\"");
  w.line(kMargin, 70, kWidth - kMargin, 70, "stroke=\"#cccccc\" stroke-width=\"1\"");
}

}  // namespace

void Picture::network(const NetworkRecord& r) { network_ = r; }

void Picture::stopped(const StopRecord& r) { stop_ = r; }

void Picture::add(Panel p) {
  ++panels_;
  if (p.is_table) {
    ++tables_;
    last_tables_.push_back(p);
    if (last_tables_.size() > static_cast<size_t>(kTablesKept)) last_tables_.pop_front();
  } else {
    last_[static_cast<size_t>(index_of(p.constituent))] = p;
  }
  if (panels_ <= kEveryPanel)
    every_.push_back(std::move(p));
  else
    every_.clear();
}

void Picture::run_ended(const RunRecord& r) {
  ++runs_;
  Panel results;
  results.run = r.results.run;
  results.constituent = r.results.constituent;
  results.nitrogenous = r.results.nitrogenous;
  results.values = r.results.values;
  results.loaded = r.results.loaded;
  results.load_names = r.results.load_names;
  add(std::move(results));
  if (r.table) {
    Panel table;
    table.run = r.table->run;
    table.is_table = true;
    table.kind = r.table->kind;
    table.rows = r.table->rows;
    add(std::move(table));
  }
}

std::vector<const Picture::Panel*> Picture::drawn() const {
  std::vector<const Panel*> d;
  if (panels_ <= kEveryPanel) {
    for (const Panel& p : every_) d.push_back(&p);
    return d;
  }
  for (const auto& p : last_)
    if (p) d.push_back(&*p);
  for (const Panel& p : last_tables_) d.push_back(&p);
  std::stable_sort(d.begin(), d.end(), [](const Panel* a, const Panel* b) {
    return a->run != b->run ? a->run < b->run : !a->is_table && b->is_table;
  });
  return d;
}

std::vector<Picture::Note> Picture::notes(const std::vector<const Panel*>& panels) const {
  std::vector<Note> notes;
  if (runs_ == 0) notes.push_back({"No run ended: there are no results to draw.", false});
  if (panels_ > kEveryPanel) {
    const int tables_drawn = static_cast<int>(last_tables_.size());
    notes.push_back({std::to_string(runs_) + " runs gave " + std::to_string(panels_) +
                         " panels; drawn: the last run of each constituent and the last " +
                         std::to_string(tables_drawn) + " of " + std::to_string(tables_) +
                         " tables. The listing holds every run.",
                     false});
  }
  for (std::string& line : observed_not_drawn(panels, observed_)) notes.push_back({std::move(line), false});
  if (stop_) {
    const int runs = stop_->runs_ended, cards = stop_->cards_read;
    std::string line = "The deck stopped after " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " and " +
                       std::to_string(cards) + (cards == 1 ? " card" : " cards");
    // A network that cannot be computed is explained in the listing; the
    // others carry the diagnostic's severity and words.
    const bool explained = stop_->listing_explains;
    line += explained ? ": its network cannot be computed; the listing says why."
                      : ": severe (" + std::to_string(stop_->status) + ")";
    for (const std::string& text : {line, explained ? std::string() : stop_->message, stop_->where})
      if (!text.empty()) notes.push_back({xml_text(text, kLineChars), true});
  }
  return notes;
}

std::string Picture::document() const {
  const std::vector<const Panel*> panels = drawn();
  const std::vector<Note> lines = notes(panels);
  // Each panel's top, from the heights of those above it.
  struct Laid {
    const Panel* panel;
    double top;
  };
  std::vector<Laid> laid;
  double notes_top = kHeading;
  for (const Panel* p : panels) {
    laid.push_back({p, notes_top});
    notes_top += panel_height(*p, panel_legend_rows(*p, allocated_, observed_));
  }
  const double height = notes_top + kNoteLine * static_cast<double>(lines.size()) + kMargin;

  Writer w;
  w.out.reserve(4096 + panels.size() * 12000);
  heading(w, network_, runs_, height);
  for (const Laid& l : laid) {
    if (l.panel->is_table)
      table_panel(w, l.top, *l.panel, allocated_, observed_);
    else
      results_panel(w, l.top, *l.panel, allocated_, observed_);
  }
  // The stop's lines in its colour, the first of them bold.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string size = "font-size=\"" + fitted(12, 0.95, shown_chars(lines[i].text)) + "\"";
    w.text(kMargin, notes_top + kNoteLine * static_cast<double>(i) + 14, lines[i].text,
           lines[i].stop ? "class=\"stop\" " + size + " fill=\"" + kStopColour + "\"" +
                               (i == 0 || !lines[i - 1].stop ? " font-weight=\"bold\"" : "")
                         : "class=\"note\" " + size + " fill=\"#555\"");
  }
  w.out += "</svg>\n";
  return std::move(w.out);
}

// The picture is written whole at the end, so a stop still gives a complete
// document.
bool SvgOutput::finish(std::string& err) {
  document_ = picture_.document();
  file_.append(document_);
  return file_.close(err);
}

}  // namespace estmod::report

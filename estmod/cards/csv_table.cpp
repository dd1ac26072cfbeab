// Splitting a small CSV file into its header and rows, blank lines skipped.
#include "estmod/cards/csv_table.h"

#include <algorithm>

namespace estmod {

std::vector<std::string> csv_fields(std::string_view line) {
  // One empty field to begin with, so an empty line still gives one; parse() tells a blank line by
  // that.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote is tested before the closing one, and its second half is skipped: "a""b"
      // reads as a"b.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      // A quote opens anywhere in a cell, so ab"c,d" is the one field abc,d.
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped, so lines ending in CR LF read alike.
      out.back() += c;
    }
  }
  // Trimming comes after the quotes are gone, so blanks at the ends of a quoted cell go too.
  for (std::string& f : out) {
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.erase(f.begin());
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
  }
  return out;
}

std::optional<CsvTable> CsvTable::parse(std::string_view text, std::span<const std::string_view> known,
                                        std::string& why) {
  CsvTable table;
  size_t start = 0;
  for (long number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // Lines are cut at each newline before quotes are looked at, so a quoted cell cannot span
    // lines.
    std::vector<std::string> f = csv_fields(text.substr(start, end - start));
    start = end + 1;
    if (f.size() == 1 && f[0].empty()) continue;
    if (table.header_line_ == 0) {
      for (size_t i = 0; i < f.size(); ++i) {
        // Only a known name is refused when repeated; for any other, column() finds the first.
        for (size_t j = 0; j < i; ++j) {
          if (f[i] == f[j] && std::find(known.begin(), known.end(), f[i]) != known.end()) {
            why = "line " + std::to_string(number) + ": the column '" + f[i] + "' is named twice";
            return std::nullopt;
          }
        }
      }
      table.header_ = std::move(f);
      table.header_line_ = number;
      continue;
    }
    table.rows_.push_back(Row{number, std::move(f)});
  }
  return table;
}

int CsvTable::column(std::string_view name) const {
  for (size_t i = 0; i < header_.size(); ++i)
    if (header_[i] == name) return static_cast<int>(i);
  return -1;
}

std::string_view CsvTable::cell(const Row& row, int column) const {
  if (column < 0 || static_cast<size_t>(column) >= row.cells.size()) return {};
  return row.cells[static_cast<size_t>(column)];
}

}  // namespace estmod

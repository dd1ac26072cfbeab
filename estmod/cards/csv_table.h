// A small CSV file whose first line that is not blank names its columns, in
// any order: the change, calibration and uncertainty files. Cells are trimmed
// of blanks; a cell in double quotes may hold commas, and "" stands for one quote.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

class CsvTable {
 public:
  struct Row {
    long line = 0;  // its line in the file, from 1
    std::vector<std::string> cells;
  };

  // The table of text (no header and no rows for a file of blank lines), or
  // nothing with why set ("line N: ...") for a column of known named twice.
  static std::optional<CsvTable> parse(std::string_view text, std::span<const std::string_view> known,
                                       std::string& why);

  // The place of the column called name, or -1 when the header has none.
  int column(std::string_view name) const;
  // The cell of row in column (empty for a column the header has not, or a short row).
  std::string_view cell(const Row& row, int column) const;
  const std::vector<Row>& rows() const { return rows_; }
  const std::vector<std::string>& header() const { return header_; }
  long header_line() const { return header_line_; }  // 0: the file has no line that is not blank

 private:
  std::vector<std::string> header_;
  long header_line_ = 0;
  std::vector<Row> rows_;
};

// The fields of one CSV line.
std::vector<std::string> csv_fields(std::string_view line);

}  // namespace estmod

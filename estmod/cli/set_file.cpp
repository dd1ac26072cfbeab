// Reading a change file: each row is written as a change in the notation of
// --set and read by the same rules, so both give the same refusals.
#include "estmod/cli/set_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "estmod/cards/change_rows.h"
#include "estmod/cards/csv_table.h"

namespace estmod {

// Gives the bytes of the file unchanged, or nothing with the bare reason in err. That reason
// replaces what err held, so the caller passes a string of its own and adds the file's name.
std::optional<std::string> whole_file(const std::string& path, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  // A pipe or a device is refused, as it may never come to an end. A directory can be opened for
  // reading, so it has to be caught here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Taken before close(), which may change errno.
      err = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    // An empty file ends here at once and gives an empty text, not a failure.
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

std::optional<Changes> read_set_file(const std::string& path, std::string& err) {
  const std::string head = "estmod: the change file '" + path + "'";
  std::string why;
  const std::optional<std::string> text = whole_file(path, why);
  if (!text) {
    err += head + " cannot be read: " + why + "\n";
    return std::nullopt;
  }
  constexpr std::string_view kColumns[] = {"field", "sections", "run", "slot", "value", "factor"};
  std::optional<CsvTable> table = CsvTable::parse(*text, kColumns, why);
  if (!table) {
    err += head + ", " + why + "\n";
    return std::nullopt;
  }
  Changes changes;
  if (table->header_line() == 0) return changes;
  const ChangeColumns columns(*table);
  const int value = table->column("value"), factor = table->column("factor");
  // The equality holds when both columns are there or neither is, so exactly one of them passes.
  if (columns.field < 0 || (value < 0) == (factor < 0)) {
    err += head + ", line " + std::to_string(table->header_line()) +
           ": the header needs the column field and one of the columns value and factor\n";
    return std::nullopt;
  }
  for (const CsvTable::Row& row : table->rows()) {
    // The absent column is negative, so max() picks the other: value -1 and factor 3 give column
    // 3. The "*" turns a factor of 0.8 into "*0.8", as --set writes it.
    const std::string change =
        columns.change_text(row, factor >= 0 ? "*" : "", table->cell(row, std::max(value, factor)));
    std::optional<Change> c = parse_change(change, why);
    if (!c) {
      err += head + ", line " + std::to_string(row.line) + ": the change '" + change + "': " + why + "\n";
      // One bad row drops the changes already read, so a file is taken whole or not at all.
      return std::nullopt;
    }
    changes.push_back(std::move(*c));
  }
  return changes;
}

}  // namespace estmod

// Reading a change file: each row is written as a change in the notation of
// --set and read by the same rules, so both give the same refusals.
#include "estmod/cli/set_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace estmod {
namespace {

// The fields of one CSV line; a field in double quotes may hold commas, and
// "" stands for one quote.
std::vector<std::string> csv_fields(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  for (std::string& f : out) {
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.erase(f.begin());
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
  }
  return out;
}

}  // namespace

std::optional<std::string> whole_file(const std::string& path, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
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
      err = std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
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
  enum Column { FieldName, Sections, Run, Slot, Value, Factor, Columns };
  constexpr const char* kNames[Columns] = {"field", "sections", "run", "slot", "value", "factor"};
  int at[Columns];
  for (int& a : at) a = -1;
  Changes changes;
  size_t start = 0;
  bool header = true;
  for (int number = 1; start < text->size(); ++number) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::vector<std::string> f = csv_fields(text->substr(start, end - start));
    start = end + 1;
    const std::string where = head + ", line " + std::to_string(number) + ": ";
    if (f.size() == 1 && f[0].empty()) continue;
    if (header) {
      header = false;
      for (size_t i = 0; i < f.size(); ++i) {
        for (int c = 0; c < Columns; ++c)
          if (f[i] == kNames[c]) {
            if (at[c] >= 0) {
              err += where + "the column '" + f[i] + "' is named twice\n";
              return std::nullopt;
            }
            at[c] = static_cast<int>(i);
          }
      }
      if (at[FieldName] < 0 || (at[Value] < 0) == (at[Factor] < 0)) {
        err += where + "the header needs the column field and one of the columns value and factor\n";
        return std::nullopt;
      }
      continue;
    }
    auto cell = [&f, &at](Column c) {
      return at[c] >= 0 && static_cast<size_t>(at[c]) < f.size() ? f[static_cast<size_t>(at[c])] : std::string();
    };
    std::string change = cell(FieldName);
    const std::string sections = cell(Sections), slot = cell(Slot), run = cell(Run);
    if (!sections.empty() || !slot.empty())
      change += "(" + (sections.empty() ? std::string("*") : sections) + (slot.empty() ? "" : "," + slot) + ")";
    if (!run.empty()) change += "@" + run;
    change += "=" + std::string(at[Factor] >= 0 ? "*" : "") + cell(at[Factor] >= 0 ? Factor : Value);
    std::optional<Change> c = parse_change(change, why);
    if (!c) {
      err += where + "the change '" + change + "': " + why + "\n";
      return std::nullopt;
    }
    changes.push_back(std::move(*c));
  }
  return changes;
}

}  // namespace estmod

// Memory decks and listings for routine tests, and small file helpers.
#include "tests/support/deck_fixture.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

#include "estmod/files.h"
#include "estmod/state.h"

namespace estmod::testing {

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s.append(l);
    s += "\r\n";
  }
  return s;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> lines_of(const std::string& listing) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < listing.size()) {
    size_t e = listing.find("\r\n", p);
    if (e == std::string::npos) {
      out.push_back(listing.substr(p));
      break;
    }
    out.push_back(listing.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

std::string cards(std::initializer_list<std::string_view> list) {
  std::string s;
  for (auto c : list) {
    s.append(c);
    s += '\n';
  }
  return s;
}

Capture call_with_deck(const std::string& text, const std::function<void()>& routine) {
  Deck d(text, "/decks/test.dat");
  Listing l;
  bind_units(&d, &l);
  IN = 5;
  IOUT = 6;
  Capture c;
  try {
    routine();
  } catch (const Stop& s) {
    c.stop = s;
  }
  c.listing = l.memory();
  c.cards_read = d.cards_read();
  bind_units(nullptr, nullptr);
  return c;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string temp_dir() {
  char tmpl[] = "/tmp/estmod-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  return d != nullptr ? std::string(d) : std::string("/tmp");
}

}  // namespace estmod::testing

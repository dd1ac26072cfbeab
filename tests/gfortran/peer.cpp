// Runs the gfortran peer as a child process over a request file.
#include "tests/gfortran/peer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/deck_fixture.h"

namespace estmod::peer {

const char* plain() { return ESTMOD_PEER; }
const char* signed_zero() { return ESTMOD_PEER_SIGNED; }

// Requests and answers pass through files because the peer is run by a shell with its standard
// input and output redirected. A nonzero result throws, so callers never see answers from a failed
// run.
std::vector<std::string> ask(const char* peer, const std::string& requests) {
  const std::string dir = testing::temp_dir();
  testing::write_file(dir + "/requests", requests);
  const std::string command = "'" + std::string(peer) + "' < '" + dir + "/requests' > '" + dir + "/answers'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("the peer failed: " + command);
  const std::string text = testing::read_file(dir + "/answers");
  std::vector<std::string> lines;
  size_t p = 0;
  // Blank lines stay as empty strings, so answers keep their positions; a final newline adds no
  // extra entry: "a\n\nb\n" gives "a", "", "b".
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    lines.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return lines;
}

std::string hex(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Eight digits and the terminating null.
  char s[9];
  std::snprintf(s, sizeof s, "%08X", bits);
  return s;
}

float from_hex(const std::string& h) {
  const uint32_t bits = static_cast<uint32_t>(std::stoul(h, nullptr, 16));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

namespace {
// Numbers are right-aligned in fixed columns: R, F, 10, 0 gives "R F  10  0 ", 11 characters
// before the value or text.
std::string head(char op, char kind, int w, int d) {
  char s[16];
  std::snprintf(s, sizeof s, "%c %c %3d %2d ", op, kind, w, d);
  return s;
}
}  // namespace

// Sending the bits in hex avoids any decimal rounding of v.
std::string write_request(char kind, int w, int d, float v) { return head('W', kind, w, d) + hex(v) + "\n"; }

std::string write_request(int w, int32_t v) { return head('W', 'I', w, 0) + std::to_string(v) + "\n"; }

std::string read_request(char kind, int w, int d, const std::string& text) {
  std::string t = text;
  // Pads short text with blanks, but also cuts text longer than w.
  t.resize(static_cast<size_t>(w), ' ');
  return head('R', kind, w, d) + t + "\n";
}

}  // namespace estmod::peer

// Connecting the deck and the listing to their units by the file-name rule:
// the next command-line argument, else a name asked for on the console.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace estmod {

struct Connection {
  int deck_fd = -1;          // opened for reading, nothing read yet
  std::string deck_path;     // its full path, for diagnostics
  std::string listing_name;  // as given, for diagnostics
  int listing_fd = -1;       // opened for writing, not yet cut
};

// Opens the deck, then the listing, or returns nothing after appending a
// diagnostic that names the unit and the file to err. Nothing is written to
// the listing here. args are the command-line arguments after the program name.
std::optional<Connection> connect_files(const std::vector<std::string>& args, std::string& err);

// Leading and trailing blanks (spaces, tabs, a carriage return) removed.
std::string trim_blanks(const std::string& s);

}  // namespace estmod

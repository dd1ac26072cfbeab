// The gfortran peer seen from the tests: requests in the peer's column
// layout, one run of the peer over a batch of them, its answers line by line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace estmod::peer {

// The two builds of the peer: plain reports sign-zero like this program,
// signed is gfortran's default.
const char* plain();
const char* signed_zero();

// Runs the peer over the requests; its answers, one string per line.
std::vector<std::string> ask(const char* peer, const std::string& requests);

// The eight hex digits of a float's bits, and back.
std::string hex(float v);
float from_hex(const std::string& h);

// "W k www dd value" and "R k www dd text" (text padded to w columns).
std::string write_request(char kind, int w, int d, float v);
std::string write_request(int w, int32_t v);
std::string read_request(char kind, int w, int d, const std::string& text);

}  // namespace estmod::peer

// Fixed-size, 1-based tables that know their name and check every index:
// an index outside the extent stops the run with the subscript diagnostic.
#pragma once

#include <array>
#include <cstdint>

namespace estmod {

// A text word: four characters of a card, blanks included.
struct Word {
  std::array<char, 4> c{' ', ' ', ' ', ' '};
};

[[noreturn]] void subscript_stop(int position, const char* table, long value, long bound,
                                 bool above);

inline void check_subscript(int position, const char* table, long value, long extent) {
  if (value < 1) subscript_stop(position, table, value, 1, false);
  if (value > extent) subscript_stop(position, table, value, extent, true);
}

template <typename T, int N>
class Table {
 public:
  explicit constexpr Table(const char* name) : name_(name), v_{} {}
  T& operator()(long i) {
    check_subscript(1, name_, i, N);
    return v_[i - 1];
  }
  const T& operator()(long i) const {
    check_subscript(1, name_, i, N);
    return v_[i - 1];
  }
  void clear() { v_.fill(T{}); }
  const char* name() const { return name_; }
  static constexpr int extent = N;

 private:
  const char* name_;
  std::array<T, N> v_;
};

// Two indices, section (or matrix row) first. Stored row by row.
template <typename T, int N, int M>
class Table2 {
 public:
  explicit constexpr Table2(const char* name) : name_(name), v_{} {}
  T& operator()(long i, long j) {
    check_subscript(1, name_, i, N);
    check_subscript(2, name_, j, M);
    return v_[(i - 1) * M + (j - 1)];
  }
  const T& operator()(long i, long j) const {
    check_subscript(1, name_, i, N);
    check_subscript(2, name_, j, M);
    return v_[(i - 1) * M + (j - 1)];
  }
  // Row i as M contiguous entries, column j at [j - 1]. Only i is checked, here
  // and once: a loop over a whole row answers for its own column bounds.
  T* row(long i) {
    check_subscript(1, name_, i, N);
    return v_.data() + (i - 1) * M;
  }
  const T* row(long i) const {
    check_subscript(1, name_, i, N);
    return v_.data() + (i - 1) * M;
  }
  void clear() { v_.fill(T{}); }
  const char* name() const { return name_; }
  static constexpr int rows = N;
  static constexpr int columns = M;

 private:
  const char* name_;
  std::array<T, N * M> v_;
};

}  // namespace estmod

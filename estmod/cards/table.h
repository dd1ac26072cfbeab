// Fixed-size, 1-based tables that know their name and check every index:
// an index outside the extent stops the run with the subscript diagnostic.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace estmod {

// A text word: four characters of a card, blanks included.
struct Word {
  std::array<char, 4> c{' ', ' ', ' ', ' '};
};

[[noreturn]] void subscript_stop(int position, const char* table, long value, long bound, bool above);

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

// The entries of a table of two indices, zero at the start. A small table
// holds them in place. A large one (the matrices, 40 KB each, most of which a
// small network never reaches) takes them from calloc, in a block of at least
// 132 KiB: glibc maps a block that large afresh from the system (at least
// while no larger one has been freed), and such pages stay untouched, and
// cost nothing, until the run writes them. Zeroing the matrices in place cost
// a small deck about a tenth of its time.
template <typename T, size_t Count, bool Large = (Count * sizeof(T) >= 16384)>
class TableEntries {
 public:
  TableEntries() : v_{} {}
  T* data() { return v_.data(); }
  const T* data() const { return v_.data(); }

 private:
  std::array<T, Count> v_;
};

template <typename T, size_t Count>
class TableEntries<T, Count, true> {
  static_assert(std::is_arithmetic_v<T>, "the zero bytes of calloc are entries of value zero");
  static constexpr size_t kBytes = Count * sizeof(T) > (132 << 10) ? Count * sizeof(T) : (132 << 10);

 public:
  TableEntries() : v_(static_cast<T*>(std::calloc(1, kBytes))) {
    if (v_ == nullptr) throw std::bad_alloc();
  }
  ~TableEntries() { std::free(v_); }
  TableEntries(const TableEntries&) = delete;
  TableEntries& operator=(const TableEntries&) = delete;
  T* data() { return v_; }
  const T* data() const { return v_; }

 private:
  T* const v_;
};

// Two indices, section (or matrix row) first. Stored row by row.
template <typename T, int N, int M>
class Table2 {
 public:
  explicit Table2(const char* name) : name_(name) {}
  T& operator()(long i, long j) {
    check_subscript(1, name_, i, N);
    check_subscript(2, name_, j, M);
    return v_.data()[(i - 1) * M + (j - 1)];
  }
  const T& operator()(long i, long j) const {
    check_subscript(1, name_, i, N);
    check_subscript(2, name_, j, M);
    return v_.data()[(i - 1) * M + (j - 1)];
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
  void clear() { std::fill(v_.data(), v_.data() + N * M, T{}); }
  const char* name() const { return name_; }
  static constexpr int rows = N;
  static constexpr int columns = M;

 private:
  const char* name_;
  TableEntries<T, static_cast<size_t>(N) * M> v_;
};

}  // namespace estmod

// Where the labels of a picture's panel go: each one at the first of the
// places offered for it that lies inside the plot and clears the labels and
// marks placed before it, else where it covers least of them.
#pragma once

#include <cstddef>
#include <vector>

namespace estmod::report {

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// Which point of a line of text its position gives.
enum class Anchor { Start, Middle, End };

struct Place {
  double x = 0, y = 0;  // y: the text's baseline
  Anchor anchor = Anchor::Start;
};

// The box a line of `chars` characters at font size `size` takes at a place:
// an estimate wide enough for the common sans-serif faces.
Box text_box(const Place& p, size_t chars, double size, bool bold);

// A label's place, and for one that names a point below it from further
// off, the leader that joins them.
struct Placed {
  Place at;
  bool leader = false;
  Box line;  // of the leader: from the label's foot down to the point
};

class Placement {
 public:
  explicit Placement(const Box& area) : area_(area) {}
  // Something drawn (a line, a marker) that a label keeps clear of where a
  // place allows; labels covering labels weigh far more.
  void avoid(const Box& b) { marks_.push_back(b); }
  // The best of the places (there is at least one) for the text; its box is
  // taken from then on.
  Place place(const std::vector<Place>& places, size_t chars, double size, bool bold);
  // As place(), for a label naming the point (x, y) below it: a label placed
  // further up than beside the point is joined to it by a leader, which no
  // label may cover either.
  Placed place_over(const std::vector<Place>& places, size_t chars, double size, bool bold, double x, double y);

 private:
  double cost(const Box& b) const;
  Box area_;
  std::vector<Box> labels_;
  std::vector<Box> marks_;
};

}  // namespace estmod::report

// Working vectors sized per call that stay off the heap for the sizes the
// diagrams use, so that no period allocates.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace orvel {

template <std::size_t Inline = 32>
class Scratch {
 public:
  explicit Scratch(std::size_t n) : n_(n) {
    if (n > Inline) heap_.assign(n, 0.0);
  }
  double* data() { return n_ > Inline ? heap_.data() : inline_.data(); }
  double& operator[](std::size_t i) { return data()[i]; }

 private:
  std::size_t n_;
  std::array<double, Inline> inline_;  // left uninitialised: callers fill what they use
  std::vector<double> heap_;
};

}  // namespace orvel

// Working vectors sized per call that stay off the heap for the sizes the
// diagrams use, so that no period allocates.
#pragma once

#include <cstddef>
#include <memory>

namespace orvel {

template <std::size_t Inline = 32>
class Scratch {
 public:
  explicit Scratch(std::size_t n)
      : heap_(n > Inline ? std::make_unique<double[]>(n) : nullptr),
        data_(heap_ ? heap_.get() : inline_) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  double* data() { return data_; }
  double& operator[](std::size_t i) { return data_[i]; }

 private:
  double inline_[Inline];  // left uninitialised: callers fill what they use
  std::unique_ptr<double[]> heap_;
  double* data_;
};

}  // namespace orvel

// One block record with its own signal variables and parameter arrays, for
// driving a dispatcher directly in a test.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "pyblock.h"

namespace orvel_test {

// Owns the signals, parameters and text that the record points into. The object must outlive every
// use of record(), and its vectors must not be resized after construction, since the record and
// the pointer lists hold raw addresses of their elements.
class BlockUnderTest {
 public:
  BlockUnderTest(std::vector<double> inputs, std::vector<double> outputs,
                 std::vector<double> real_par = {}, std::vector<int> int_par = {},
                 std::string text = "")
      : inputs_(std::move(inputs)),
        outputs_(std::move(outputs)),
        real_par_(std::move(real_par)),
        int_par_(std::move(int_par)),
        text_(text.begin(), text.end()) {
    // The terminator makes the text a C string and keeps text_ non-empty, so str is never null.
    text_.push_back('\0');
    for (auto& v : inputs_) u_.push_back(&v);
    for (auto& v : outputs_) y_.push_back(&v);
    rec_.nin = static_cast<int>(inputs_.size());
    rec_.nout = static_cast<int>(outputs_.size());
    rec_.nx = nx_;
    // An empty list becomes a null pointer with count 0, the same convention orvel_test_fill
    // follows for hand-written modules.
    rec_.u = u_.empty() ? nullptr : u_.data();
    rec_.y = y_.empty() ? nullptr : y_.data();
    rec_.realPar = real_par_.empty() ? nullptr : real_par_.data();
    rec_.realParNum = static_cast<int>(real_par_.size());
    rec_.intPar = int_par_.empty() ? nullptr : int_par_.data();
    rec_.intParNum = static_cast<int>(int_par_.size());
    rec_.str = text_.data();
  }
  // A copied record would still point into the vectors of the original object.
  BlockUnderTest(const BlockUnderTest&) = delete;
  BlockUnderTest& operator=(const BlockUnderTest&) = delete;

  python_block* record() { return &rec_; }
  double& input(int i) { return inputs_.at(i); }
  double& output(int j) { return outputs_.at(j); }
  double& real_par(int k) { return real_par_.at(k); }
  int& int_par(int k) { return int_par_.at(k); }

  // Everything a dispatcher could touch, for checking that a call changed nothing.
  struct State {
    std::vector<unsigned char> record;
    std::vector<double> inputs, outputs, real_par;
    std::vector<int> int_par;
    std::vector<char> text;
    bool operator==(const State& o) const {
      // Doubles are compared by bit pattern so that a NaN equals itself.
      auto same = [](const std::vector<double>& a, const std::vector<double>& b) {
        // The empty case is split off because data() may then be null, which memcmp must not be
        // given. Comparing bits also makes 0.0 and -0.0 differ.
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
      };
      return record == o.record && same(inputs, o.inputs) && same(outputs, o.outputs) &&
             same(real_par, o.real_par) && int_par == o.int_par && text == o.text;
    }
  };
  State state() const {
    State s;
    const auto* p = reinterpret_cast<const unsigned char*>(&rec_);
    // The raw bytes include the record's pointers and counts, so a redirected pointer counts as a
    // change; memory behind ptrPar is not captured.
    s.record.assign(p, p + sizeof rec_);
    s.inputs = inputs_;
    s.outputs = outputs_;
    s.real_par = real_par_;
    s.int_par = int_par_;
    s.text = text_;
    return s;
  }

 private:
  std::vector<double> inputs_, outputs_, real_par_;
  std::vector<int> int_par_;
  std::vector<char> text_;
  std::vector<void*> u_, y_;
  int nx_[2] = {0, 0};
  // Value-initialised, so fields the constructor leaves alone, such as ptrPar, start out null.
  python_block rec_{};
};

}  // namespace orvel_test

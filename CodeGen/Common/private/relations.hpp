// Relational operators shared by the relational and compare-to-constant
// blocks, selected by an integer parameter. IEEE comparisons: with a NaN
// operand every relation is false except "!=".
#pragma once

namespace orvel::logic {

enum Relation { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual, kRelationCount };

inline bool holds(int relation, double a, double b) {
  switch (relation) {
    case kEqual: return a == b;
    case kNotEqual: return a != b;
    case kLess: return a < b;
    case kLessEqual: return a <= b;
    case kGreater: return a > b;
    default: return a >= b;
  }
}

// Logical signals travel as 1.0 (true) and 0.0 (false).
inline double as_signal(bool v) { return v ? 1.0 : 0.0; }

}  // namespace orvel::logic

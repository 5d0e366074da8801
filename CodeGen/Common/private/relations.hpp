// Relational operators shared by the relational and compare-to-constant
// blocks, selected by an integer parameter (the law: orvel_law_relation).
#pragma once

namespace orvel::logic {

enum Relation { kEqual, kNotEqual, kLess, kLessEqual, kGreater, kGreaterEqual, kRelationCount };

}  // namespace orvel::logic

// Flags that name no phase of these blocks leave a configured block alone.
#include <gtest/gtest.h>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

TEST(MathProtocol, UpdateAndUnknownFlagsAreIgnoredAfterInit) {
  struct Configured {
    const char* type; orvel_test::Dispatcher block; int nout;
    std::vector<double> real; std::vector<int> ints; std::string text;
  };
  // The blocks all get the same two inputs. nout is 1 where a block combines them (sum, product,
  // minmax, hypot) and 2 where it works input by input.
  const Configured blocks[] = {{"gain", gain, 2, {2}, {0, 0}, ""},
                               {"sum", sum, 1, {}, {}, "+-"},
                               {"product", product, 1, {}, {}, "*/"},
                               {"abs_value", abs_value, 2, {}, {}, ""},
                               {"sign", sign, 2, {}, {}, ""},
                               {"minmax", minmax, 1, {}, {}, "max"},
                               {"math_function", math_function, 1, {}, {}, "hypot"},
                               {"trig_function", trig_function, 2, {}, {}, "cos"},
                               {"polynomial", polynomial, 2, {1, 2, 3}, {}, ""}};
  for (const auto& c : blocks) {
    // Adds the block's name to failures reported from inside the shared helpers.
    SCOPED_TRACE(c.type);
    BlockUnderTest b({-1.5, 2}, std::vector<double>(c.nout, 0), c.real, c.ints, c.text);
    orvel_test::init_accepted(c.block, b);
    // The block has been through init and one output call when the ignored flags arrive, so they
    // meet it in its running state.
    c.block(FLAG_OUTPUT, b.record());
    orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
    c.block(FLAG_END, b.record());
  }
}

}  // namespace

// Flags that name no phase of these blocks leave a configured block alone.
#include <gtest/gtest.h>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

// Takes each nonlinear block through init and one output pass, then sends it flags it has no phase
// for and expects its record to stay as it was.
TEST(NonlinearProtocol, UpdateAndUnknownFlagsAreIgnoredAfterInit) {
  struct Configured { const char* type; orvel_test::Dispatcher block; std::vector<double> real; std::vector<int> ints; };
  const Configured blocks[] = {{"saturation", saturation, {-1, 1}, {}},
                               {"dead_zone", dead_zone, {-1, 1}, {}},
                               {"rate_limiter", rate_limiter, {1, -1, 0}, {}},
                               {"relay", relay, {1, -1, 1, 0}, {0}},
                               {"quantizer", quantizer, {0.5}, {}},
                               {"backlash", backlash, {1, 0}, {}},
                               {"friction", friction, {1, 0.5}, {}}};
  for (const auto& c : blocks) {
    SCOPED_TRACE(c.type);
    BlockUnderTest b({2.5}, {0}, c.real, c.ints);
    orvel_test::init_accepted(c.block, b);
    // The input 2.5 drives the blocks to nonzero outputs, for example 1 from saturation, 1.5 from
    // dead_zone and 2 from backlash, so an ignored flag that cleared an output would show.
    c.block(FLAG_OUTPUT, b.record());
    orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
    c.block(FLAG_END, b.record());
  }
}

}  // namespace

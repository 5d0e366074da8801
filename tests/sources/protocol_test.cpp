// Flags that name no phase of these blocks leave a configured block alone.
#include <gtest/gtest.h>

#include "blocks.h"
#include "init_refusal.hpp"

namespace {

using orvel_test::BlockUnderTest;

// One table runs the same sequence on six source blocks, each with parameters its init accepts.
TEST(SourcesProtocol, UpdateAndUnknownFlagsAreIgnoredAfterInit) {
  struct Configured { const char* type; orvel_test::Dispatcher block; std::vector<double> real; std::vector<int> ints; };
  const Configured blocks[] = {{"step", step, {0.5, 1, 3}, {}},
                               {"sine_wave", sine_wave, {1, 50, 0, 0}, {}},
                               {"pulse_generator", pulse_generator, {2}, {5, 2, 1}},
                               {"ramp", ramp, {1, 0, 0}, {}},
                               {"model_clock", model_clock, {}, {}},
                               {"counter", counter, {}, {3, 1}}};
  for (const auto& c : blocks) {
    // Adds the block name to failures, which would otherwise all point at the same lines.
    SCOPED_TRACE(c.type);
    BlockUnderTest b({}, {0}, c.real, c.ints);
    orvel_test::init_accepted(c.block, b);
    // One output call first, so the ignored flags meet a block that is already running.
    c.block(FLAG_OUTPUT, b.record());
    orvel_test::expect_flags_ignored(c.block, b, {FLAG_UPDATE, 0, 5, -1});
    // End closes the sequence so that a block can release what init set up.
    c.block(FLAG_END, b.record());
  }
}

}  // namespace

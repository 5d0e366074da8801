// The Maxon EPOS blocks against a simulated EPOS drive over SLCAN.
#include <gtest/gtest.h>

#include "fake_services.hpp"

#include <cmath>

#include "blocks.h"
#include "block_under_test.hpp"
#include "can_sim_fixture.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel::can::CanFrame;
using orvel::sim::NodeKind;
using orvel_test::BlockUnderTest;
using orvel_test::frame;
using orvel_test::Pause;

// Runs the Maxon blocks through init, output and end against a simulated EPOS on node 3, then
// compares the frames on the bus, the pauses and the block outputs with exact expectations.
// BlockUnderTest supplies the record in the order inputs, outputs, real parameters, integer
// parameters and text, where the text is the CAN device. Tests that need drive data preset an
// object first, and those that look at the drive's state inspect the node. The last two
// parameterised tests need no drive and use a device path that does not exist.
class Epos : public orvel_test::SimulatedBus {
 protected:
  void add_nodes(orvel::sim::Simulator& s) override { s.add_node(NodeKind::kEpos, 3); }
  // The identifier is the CANopen SDO request base 0x600 plus node 3, so it has to change together
  // with the node number in add_nodes.
  CanFrame sdo(std::initializer_list<uint8_t> bytes) { return frame(0x603, bytes); }
};

TEST_F(Epos, InitBringsTheDriveIntoOperationWithFifteenPauses) {
  BlockUnderTest b({}, {}, {1234.7, -2.5}, {3, -1}, device());
  init_epos_Mot(FLAG_INIT, b.record());
  expect_bus({
      frame(0x000, {0x80, 0x03}),
      sdo({0x22, 0x00, 0x16, 0x00, 0, 0, 0, 0}), sdo({0x22, 0x01, 0x16, 0x00, 0, 0, 0, 0}),
      sdo({0x22, 0x02, 0x16, 0x00, 0, 0, 0, 0}), sdo({0x22, 0x03, 0x16, 0x00, 0, 0, 0, 0}),
      sdo({0x22, 0x00, 0x1A, 0x00, 0, 0, 0, 0}), sdo({0x22, 0x01, 0x1A, 0x00, 0, 0, 0, 0}),
      sdo({0x22, 0x02, 0x1A, 0x00, 0, 0, 0, 0}), sdo({0x22, 0x03, 0x1A, 0x00, 0, 0, 0, 0}),
      frame(0x000, {0x01, 0x03}),
      sdo({0x22, 0x03, 0x10, 0x00, 0, 0, 0, 0}),
      sdo({0x22, 0x40, 0x60, 0x00, 0x80, 0, 0, 0}), sdo({0x22, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}),
      sdo({0x22, 0x40, 0x60, 0x00, 0x07, 0, 0, 0}), sdo({0x22, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0}),
      sdo({0x22, 0xF6, 0x60, 0x01, 0xD2, 0x04, 0, 0}),  // 1234.7 -> 1234
      sdo({0x22, 0xF6, 0x60, 0x02, 0xFE, 0xFF, 0, 0}),  // -2.5 -> -2, low 16 bits
      sdo({0x22, 0x60, 0x60, 0x00, 0xFF, 0, 0, 0}),     // mode -1
  });
  // 50 ms after each PDO frame and each of the last seven, none after NMT
  // frames and the error-history write.
  std::vector<Pause> expected;
  // Each Pause pairs the number of frames sent so far with a length in microseconds. Frames 2 to 9
  // are the eight PDO writes and 12 to 18 the last seven, which makes the 8 + 7 = 15 pauses of the
  // test name.
  for (uint64_t k = 2; k <= 9; ++k) expected.push_back({k, 50000});
  for (uint64_t k = 12; k <= 18; ++k) expected.push_back({k, 50000});
  EXPECT_EQ(pauses(), expected);

  // The drive took it all: operational, enabled, in position mode.
  node(3, [](orvel::sim::Node& n) {
    EXPECT_EQ(n.nmt(), orvel::sim::NmtState::kOperational);
    EXPECT_TRUE(n.operation_enabled());
    // Mode -1 is held as a single byte, hence 0xFF and not a sign-extended 32-bit value.
    EXPECT_EQ(n.object(0x6060, 0), 0xFFu);
    EXPECT_EQ(n.object(0x60F6, 1), 1234u);
    EXPECT_EQ(n.object(0x1A02, 0), 0u);
    return 0;
  });
  init_epos_Mot(FLAG_OUTPUT, b.record());  // no output step
  EXPECT_EQ(sent(), 18u);
  // The end shuts the drive down (controlword 0x06) before the bus closes,
  // so that a run ended at start by a later block leaves no drive enabled.
  init_epos_Mot(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  ASSERT_EQ(sent(), 19u);
  settle();
  EXPECT_EQ(sim().received().back(), sdo({0x22, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}));
  node(3, [](orvel::sim::Node& n) {
    EXPECT_FALSE(n.operation_enabled());
    return 0;
  });
}

// One set-point and the four data bytes it must give, lowest byte first: 40000 is 0x9C40 and so
// starts 0x40, 0x9C.
struct SetpointCase {
  const char* name;
  double u;
  std::vector<uint8_t> data;  // bytes 4-7
};
void PrintTo(const SetpointCase& c, std::ostream* os) { *os << c.name; }

class EposCurrent : public Epos, public ::testing::WithParamInterface<SetpointCase> {};
TEST_P(EposCurrent, WritesTheCurrentCutTo16BitsAndZeroAtEnd) {
  const auto& c = GetParam();
  BlockUnderTest b({c.u}, {}, {}, {3}, device());
  epos_canopen_motI(FLAG_INIT, b.record());
  epos_canopen_motI(FLAG_OUTPUT, b.record());
  epos_canopen_motI(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  expect_bus({sdo({0x22, 0x30, 0x20, 0x00, c.data[0], c.data[1], c.data[2], c.data[3]}),
              sdo({0x22, 0x30, 0x20, 0x00, 0, 0, 0, 0})});
}
// The fraction is dropped towards zero and only the low 16 bits are kept, with the upper two bytes
// zero even for negative values: -1.7 becomes -1, sent as FF FF 00 00. 40000 is beyond the signed
// 16-bit range and keeps its bit pattern, while NaN is sent as zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, EposCurrent,
    ::testing::Values(SetpointCase{"MinusOnePointSeven", -1.7, {0xFF, 0xFF, 0, 0}},
                      SetpointCase{"FortyThousand", 40000.0, {0x40, 0x9C, 0, 0}},
                      SetpointCase{"Small", 1.9, {0x01, 0x00, 0, 0}},
                      SetpointCase{"Zero", 0.0, {0, 0, 0, 0}},
                      SetpointCase{"NaN", std::nan(""), {0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class EposPosition : public Epos, public ::testing::WithParamInterface<SetpointCase> {};
TEST_P(EposPosition, WritesThePositionAs32BitsAndZeroAtEnd) {
  const auto& c = GetParam();
  BlockUnderTest b({c.u}, {}, {}, {3}, device());
  epos_canopen_motX(FLAG_INIT, b.record());
  epos_canopen_motX(FLAG_OUTPUT, b.record());
  epos_canopen_motX(FLAG_END, b.record());
  expect_bus({sdo({0x22, 0x62, 0x20, 0x00, c.data[0], c.data[1], c.data[2], c.data[3]}),
              sdo({0x22, 0x62, 0x20, 0x00, 0, 0, 0, 0})});
}
// Here the sign fills all four bytes, so -1.5 becomes -1 and FF FF FF FF. A value beyond the
// 32-bit range is held and does not wrap: 3e9 gives 2147483647, which is 0x7FFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, EposPosition,
    ::testing::Values(SetpointCase{"Truncated", 1000.9, {0xE8, 0x03, 0x00, 0x00}},
                      SetpointCase{"Negative", -1.5, {0xFF, 0xFF, 0xFF, 0xFF}},
                      SetpointCase{"Large", 40000.0, {0x40, 0x9C, 0x00, 0x00}},
                      SetpointCase{"HeldAtTheLimit", 3e9, {0xFF, 0xFF, 0xFF, 0x7F}}),
    [](const auto& info) { return std::string(info.param.name); });

// With 2000 counts per turn, 1000 counts are half a turn, or pi.
TEST_F(Epos, EncoderGivesRadiansFromCounts) {
  preset(3, 0x6064, 0, 1000);
  BlockUnderTest b({}, {0}, {2000}, {3}, device());
  epos_canopen_enc(FLAG_INIT, b.record());
  epos_canopen_enc(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 3.14159265359);
  // The object is stored unsigned, so this checks that the block reads the count back as signed:
  // -300 must not turn into a huge positive angle.
  preset(3, 0x6064, 0, static_cast<uint32_t>(-300));
  epos_canopen_enc(FLAG_OUTPUT, b.record());
  // The comparison is exact, so the expected value scales by 2 pi / 2000 first and multiplies
  // afterwards; another grouping could round differently.
  EXPECT_EQ(b.output(0), (6.28318530718 / 2000) * -300.0);
  epos_canopen_enc(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  const auto request = sdo({0x40, 0x64, 0x60, 0x00, 0x01, 0, 0, 0});
  // Two outputs give two requests, so neither init nor end puts a frame on the bus.
  expect_bus({request, request});
}

TEST_F(Epos, AnalogReadGivesVoltsFromMillivolts) {
  preset(3, 0x207C, 0, 2500);
  BlockUnderTest b({}, {0}, {}, {3}, device());
  epos_canopen_aread(FLAG_INIT, b.record());
  epos_canopen_aread(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 0.001 * 2500.0);
  epos_canopen_aread(FLAG_END, b.record());
  expect_bus({sdo({0x40, 0x7C, 0x20, 0x00, 0, 0, 0, 0})});
}

// Five frames come from init, one from each output and one zero set-point from end. Parameters
// travel in the last two bytes: 300.9 is cut to 300 = 0x012C, and 70000 - 65536 = 4464 = 0x1170.
// Set-points travel in bytes 3 and 4, so -2.5 is cut to -2 and sent as FE FF.
TEST_F(Epos, MaxonMotorInitFramesPausesAndSetpoints) {
  BlockUnderTest b({-2.5}, {}, {300.9, 70000.0}, {3}, device());
  maxon_mot(FLAG_INIT, b.record());
  // Checked before the first output, so these five 100 ms pauses belong to init alone, one after
  // each of its frames.
  EXPECT_EQ(pauses(), (std::vector<Pause>{{1, 100000}, {2, 100000}, {3, 100000}, {4, 100000},
                                          {5, 100000}}));
  maxon_mot(FLAG_OUTPUT, b.record());
  b.input(0) = 40000.0;
  maxon_mot(FLAG_OUTPUT, b.record());
  maxon_mot(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  expect_bus({sdo({0x00, 0x05, 0x00, 0x00, 0, 0, 0, 0}),
              sdo({0x00, 0x15, 0x02, 0x00, 0, 0, 0x2C, 0x01}),   // 300
              sdo({0x00, 0x15, 0x03, 0x00, 0, 0, 0x70, 0x11}),   // 70000, low 16 bits
              sdo({0x00, 0x15, 0x88, 0x00, 0x01, 0, 0, 0}),
              sdo({0x00, 0x05, 0x01, 0x00, 0, 0, 0, 0}),
              sdo({0x00, 0x22, 0xFE, 0xFF, 0, 0, 0, 0}),
              sdo({0x00, 0x22, 0x40, 0x9C, 0, 0, 0, 0}),
              sdo({0x00, 0x22, 0x00, 0x00, 0, 0, 0, 0})});
}

TEST_F(Epos, MaxonEncoderReadsTheDrivesOwnAnswer) {
  preset(3, 0x6064, 0, 500);
  BlockUnderTest b({}, {0}, {1000}, {3}, device());
  maxon_enc(FLAG_INIT, b.record());
  EXPECT_TRUE(pauses().empty());
  maxon_enc(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), (6.28318530718 / 1000) * 500.0);
  maxon_enc(FLAG_END, b.record());
  expect_bus({sdo({0x00, 0x05, 0x01, 0x00, 0, 0, 0, 0}), sdo({0x00, 0x14, 0x88, 0x00, 0x01, 0, 0, 0})});
}

// Three blocks share one bus and node: the first enables the drive and selects the mode, the
// second sends the target and the third reads the position back.
TEST_F(Epos, SetpointsMoveTheSimulatedMotor) {
  BlockUnderTest init({}, {}, {1000, 100}, {3, -1}, device());
  BlockUnderTest target({2000.0}, {}, {}, {3}, device());
  BlockUnderTest enc({}, {0}, {4000}, {3}, device());
  init_epos_Mot(FLAG_INIT, init.record());
  epos_canopen_motX(FLAG_INIT, target.record());
  epos_canopen_enc(FLAG_INIT, enc.record());
  epos_canopen_motX(FLAG_OUTPUT, target.record());
  // The target has to reach the drive before the clock moves, or the motion would not cover the
  // full 0.05 s.
  settle();
  clock_.advance(0.05);  // 20000 counts/s: 1000 counts on
  epos_canopen_enc(FLAG_OUTPUT, enc.record());
  EXPECT_EQ(enc.output(0), (6.28318530718 / 4000) * 1000.0);
  settle();
  clock_.advance(1.0);  // there
  epos_canopen_enc(FLAG_OUTPUT, enc.record());
  // One second at 20000 counts/s would be far more than the 1000 counts left, so reading exactly
  // 2000 shows that the motor stops at its target.
  EXPECT_EQ(enc.output(0), (6.28318530718 / 4000) * 2000.0);
}

// No output phase runs, so the inputs 5.0 and 7.0 never reach the bus and the only frames are the
// two zero set-points sent at the end.
TEST_F(Epos, StopFramesReachTheBusAfterOtherBlocksClosed) {
  BlockUnderTest enc({}, {0}, {4000}, {3}, device());
  BlockUnderTest current({5.0}, {}, {}, {3}, device());
  BlockUnderTest position({7.0}, {}, {}, {3}, device());
  epos_canopen_enc(FLAG_INIT, enc.record());
  epos_canopen_motI(FLAG_INIT, current.record());
  epos_canopen_motX(FLAG_INIT, position.record());
  epos_canopen_enc(FLAG_END, enc.record());
  epos_canopen_motI(FLAG_END, current.record());
  // Two of the three blocks have ended, yet the bus must stay open for the position block, whose
  // zero target is still to be sent.
  EXPECT_EQ(orvel::can::open_count(), 1);
  epos_canopen_motX(FLAG_END, position.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  expect_bus({sdo({0x22, 0x30, 0x20, 0x00, 0, 0, 0, 0}), sdo({0x22, 0x62, 0x20, 0x00, 0, 0, 0, 0})});
}

using Dispatcher = void (*)(int, python_block*);
struct Block {
  const char* name;
  Dispatcher dispatch;
};
void PrintTo(const Block& c, std::ostream* os) { *os << c.name; }
class EveryEposBlock : public ::testing::TestWithParam<Block> {};

TEST_P(EveryEposBlock, IgnoresFlagsThatNameNoPhase) {
  // One record serves all the blocks in the list, so it carries an input, an output and two
  // parameters of each kind, whether or not a given block uses them.
  BlockUnderTest b({1.5}, {2.5}, {1000, 2}, {3, 1}, "/nonexistent");
  orvel_test::expect_flags_ignored(GetParam().dispatch, b, {0, 5, -1, FLAG_UPDATE});
}

TEST_P(EveryEposBlock, ExitsWithStatusOneWhenTheBusDoesNotOpen) {
  // This style runs the test binary afresh for the child process, which avoids forking a process
  // that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BlockUnderTest b({1.5}, {2.5}, {1000, 2}, {3, 1}, "/nonexistent/ttyUSB0");
  // The pattern is anchored at both ends, so the message must be the only text on stderr, and it
  // must quote the device path from the record.
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(GetParam().dispatch(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^canOpenTH: cannot open CAN device \"/nonexistent/ttyUSB0\": No such file or "
              "directory\n$");
}
// Both tests above run once per entry, so a new block is covered only after it is added here. The
// name becomes the test's suffix and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EveryEposBlock,
    ::testing::Values(Block{"init_epos_Mot", init_epos_Mot}, Block{"epos_canopen_motI", epos_canopen_motI},
                      Block{"epos_canopen_motX", epos_canopen_motX},
                      Block{"epos_canopen_enc", epos_canopen_enc},
                      Block{"epos_canopen_aread", epos_canopen_aread}, Block{"maxon_mot", maxon_mot},
                      Block{"maxon_enc", maxon_enc}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

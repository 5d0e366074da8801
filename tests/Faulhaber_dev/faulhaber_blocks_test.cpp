// The Faulhaber blocks against a simulated Faulhaber drive over SLCAN.
#include <gtest/gtest.h>

#include "fake_services.hpp"
#include <time.h>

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

// Runs the Faulhaber drive blocks through their init, output and end phases against simulated
// drives at nodes 1 and 4, then compares the frames on the bus, the pauses taken and the values
// read back. Parameters travel in a BlockUnderTest record, whose intPar[0] picks the node. Tables
// of cases cover start-up and reading, and single tests cover set points, motion and real waiting.
// The last two tests need no bus: they pass a device path that cannot be opened.
class Faulhaber : public orvel_test::SimulatedBus {
 protected:
  void add_nodes(orvel::sim::Simulator& s) override {
    s.add_node(NodeKind::kFaulhaber, 1);
    s.add_node(NodeKind::kFaulhaber, 4);
  }
  // 0x600 plus the node number is the CANopen identifier for a request to that node's object
  // dictionary, so node 4 is addressed as 0x604. In the data, the object index follows the command
  // byte with its low byte first: 0x6040 appears as 0x40, 0x60.
  static CanFrame to(uint16_t node, std::initializer_list<uint8_t> bytes) {
    return frame(static_cast<uint16_t>(0x600 + node), bytes);
  }
  // A pause of 50 ms after each of the first `frames` frames.
  static std::vector<Pause> after_each(uint64_t frames) {
    std::vector<Pause> p;
    // A Pause pairs the number of frames sent so far with a length in microseconds, so
    // after_each(2) gives {1, 50000}, {2, 50000}. Counting starts at 1 because a pause follows its
    // frame.
    for (uint64_t k = 1; k <= frames; ++k) p.push_back({k, 50000});
    return p;
  }
};

using InitFn = void (*)(int, python_block*);
struct StartUpCase {
  const char* name;
  InitFn init;
  std::vector<double> real_par;
  int homing;
  std::vector<CanFrame> between;  // frames between data1 and data2
};
// GoogleTest finds PrintTo by argument lookup and shows the case name in messages instead of the
// raw bytes of the struct.
void PrintTo(const StartUpCase& c, std::ostream* os) { *os << c.name; }
class FaulhaberStartUp : public Faulhaber, public ::testing::WithParamInterface<StartUpCase> {};

TEST_P(FaulhaberStartUp, SendsEveryFrameWithAPauseAfterIt) {
  const auto& c = GetParam();
  BlockUnderTest b({}, {}, c.real_par, {1, c.homing}, device());
  c.init(FLAG_INIT, b.record());
  // The network start command comes first, on identifier 0x000 with the node in its second byte.
  // The controlwords 0x06, 0x07 and 0x0F then take the drive through the CiA 402 states up to
  // operation enabled, a path that has to be walked in this order.
  std::vector<CanFrame> expected = {frame(0x000, {0x01, 0x01}),
                                    to(1, {0x2B, 0x40, 0x60, 0x00, 0x06, 0, 0, 0}),
                                    to(1, {0x2B, 0x40, 0x60, 0x00, 0x07, 0, 0, 0}),
                                    to(1, {0x2B, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0})};
  expected.insert(expected.end(), c.between.begin(), c.between.end());
  // Bit 4 of the controlword acts on its rising edge, so 0x0F clears it before 0x1F sets it. Both
  // frames are expected even in the plain cases, where nothing was configured in between.
  expected.push_back(to(1, {0x2B, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0}));
  expected.push_back(to(1, {0x2B, 0x40, 0x60, 0x00, 0x1F, 0, 0, 0}));
  expect_bus(expected);
  EXPECT_EQ(pauses(), after_each(expected.size()));

  c.init(FLAG_OUTPUT, b.record());  // no output step
  c.init(FLAG_END, b.record());
  EXPECT_EQ(sent(), expected.size());
  EXPECT_EQ(orvel::can::open_count(), 0);
  // Ending the block closes the port but leaves the drive enabled, so the other blocks of a model
  // can still move it.
  EXPECT_TRUE(node(1, [](auto& n) { return n.operation_enabled(); }));
}

// realPar[0] and realPar[1] fill subindexes 1 and 2. The fraction is dropped and one byte is sent:
// 300.7 becomes 300, or 0x12C, and leaves as 0x2C.
const std::vector<CanFrame> kPositionCtr = {
    frame(0x601, {0x2B, 0x32, 0x23, 0x01, 0x2C, 0, 0, 0}),  // low byte of 300
    frame(0x601, {0x2B, 0x32, 0x23, 0x02, 0x0C, 0, 0, 0})};
// From realPar[2] and realPar[3]: 5.9 is cut to 5, and -1 leaves as 0xFF.
const std::vector<CanFrame> kVelocityCtr = {frame(0x601, {0x2B, 0x31, 0x23, 0x01, 0x05, 0, 0, 0}),
                                            frame(0x601, {0x2B, 0x31, 0x23, 0x02, 0xFF, 0, 0, 0})};
// From realPar[4] and realPar[5]: 256 is 0x100, so its low byte is 0x00.
const std::vector<CanFrame> kTorqueCtr = {frame(0x601, {0x2B, 0x42, 0x23, 0x01, 0x07, 0, 0, 0}),
                                          frame(0x601, {0x2B, 0x42, 0x23, 0x02, 0x00, 0, 0, 0})};
std::vector<CanFrame> join(std::initializer_list<std::vector<CanFrame>> parts) {
  std::vector<CanFrame> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Mode 6 in object 0x6060 selects homing, and 0x6098 then takes the method. The two series differ
// here: the 5XXX cases expect method 37, the 3XXX case 35.
std::vector<CanFrame> homing(uint8_t method) {
  return {frame(0x601, {0x2F, 0x60, 0x60, 0x00, 0x06, 0, 0, 0}),
          frame(0x601, {0x2F, 0x98, 0x60, 0x00, method, 0, 0, 0})};
}

// A pair of controller parameters is sent when its first value is above zero, tested before the
// fraction is dropped. With {-3, 12, 0, 9, 0.5, 8} the first two pairs are skipped despite the 12
// and the 9, while 0.5 lets the third through and is itself sent as 0. Homing is switched on by a
// nonzero intPar[1], so -2 counts as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaulhaberStartUp,
    ::testing::Values(
        StartUpCase{"Series5Plain", FH_5XXX_INIT, {0, 0, 0, 0, 0, 0}, 0, {}},
        StartUpCase{"Series3Plain", FH_3XXX_INIT, {0, 0, 0, 0}, 0, {}},
        StartUpCase{"Series5Everything", FH_5XXX_INIT, {300.7, 12, 5.9, -1, 7, 256}, 1,
                    join({kPositionCtr, kVelocityCtr, kTorqueCtr, homing(37)})},
        // The 3XXX has no torque controller: realPar[4] is not looked at.
        StartUpCase{"Series3Everything", FH_3XXX_INIT, {300.7, 12, 5.9, -1, 7, 256}, 1,
                    join({kPositionCtr, kVelocityCtr, homing(35)})},
        StartUpCase{"OnlyPositiveFirstParameters", FH_5XXX_INIT, {-3, 12, 0, 9, 0.5, 8}, 0,
                    {frame(0x601, {0x2B, 0x42, 0x23, 0x01, 0x00, 0, 0, 0}),
                     frame(0x601, {0x2B, 0x42, 0x23, 0x02, 0x08, 0, 0, 0})}},
        StartUpCase{"Series5HomingOnly", FH_5XXX_INIT, {0, 0, 0, 0, 0, 0}, -2, homing(37)}),
    [](const auto& info) { return std::string(info.param.name); });

// The 14 frames are 1 network start, 3 controlwords, 3 pairs of controller parameters, 2 for
// homing and 2 closing controlwords.
TEST_F(Faulhaber, AllOptionsMakeFourteenPausesOnTheFiveSeries) {
  BlockUnderTest b({}, {}, {1, 1, 1, 1, 1, 1}, {4, 1}, device());
  FH_5XXX_INIT(FLAG_INIT, b.record());
  EXPECT_EQ(pauses().size(), 14u);
  settle();
  ASSERT_EQ(sim().received().size(), 14u);
  EXPECT_EQ(sim().received().front(), frame(0x000, {0x01, 0x04})) << "node 4";
}

TEST_F(Faulhaber, PositionSetPointIsFollowedByBothControlwords) {
  BlockUnderTest b({-100.4}, {}, {}, {1}, device());
  FH_5XXX_X(FLAG_INIT, b.record());
  EXPECT_EQ(pauses(), after_each(1));
  FH_5XXX_X(FLAG_OUTPUT, b.record());
  // 40000.9 is cut to 40000, or 0x9C40, sent low byte first as 40 9C 00 00. The earlier -100.4 is
  // cut towards zero to -100, or 0xFFFFFF9C.
  b.input(0) = 40000.9;
  FH_5XXX_X(FLAG_OUTPUT, b.record());
  FH_5XXX_X(FLAG_END, b.record());
  EXPECT_EQ(pauses(), after_each(1)) << "no pause in the output step or at end";
  EXPECT_EQ(orvel::can::open_count(), 0);
  const auto init = to(1, {0x2B, 0x40, 0x60, 0x00, 0x0F, 0, 0, 0});
  // 0x3F sets bit 4, new set point, and bit 5, change at once. Since bit 4 works on its edge, a
  // step that left out the 0x0F before it would not have its target taken over.
  const auto exec = to(1, {0x2B, 0x40, 0x60, 0x00, 0x3F, 0, 0, 0});
  expect_bus({to(1, {0x2F, 0x60, 0x60, 0x00, 0x01, 0, 0, 0}),
              to(1, {0x23, 0x7A, 0x60, 0x00, 0x9C, 0xFF, 0xFF, 0xFF}), init, exec,
              to(1, {0x23, 0x7A, 0x60, 0x00, 0x40, 0x9C, 0x00, 0x00}), init, exec});
}

TEST_F(Faulhaber, TorqueSetPointCarriesAll32BitsAndEndsAtZero) {
  BlockUnderTest b({-100.4}, {}, {}, {4}, device());
  FH_5XXX_setTQ(FLAG_INIT, b.record());
  FH_5XXX_setTQ(FLAG_OUTPUT, b.record());
  FH_5XXX_setTQ(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  expect_bus({to(4, {0x2F, 0x60, 0x60, 0x00, 0x0A, 0, 0, 0}),
              to(4, {0x2B, 0x71, 0x60, 0x00, 0x9C, 0xFF, 0xFF, 0xFF}),
              to(4, {0x2B, 0x71, 0x60, 0x00, 0, 0, 0, 0})});
  // Frame 2, the set point of the output step, has no pause after it, so the step does not hold up
  // the model's cycle.
  EXPECT_EQ(pauses(), (std::vector<Pause>{{1, 50000}, {3, 50000}})) << "after init and the stop frame";
}

struct ReadCase {
  const char* name;
  InitFn block;
  int k;  // intPar[1] of FH_5XXX_AD
  double divisor;
  uint16_t index;
  // Held as the unsigned bits stored in the drive. A 16-bit value goes through uint16_t first, so
  // -7 is stored as 0xFFF9 with the upper half zero.
  uint8_t sub;
  uint32_t raw;
  double expected;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
class FaulhaberRead : public Faulhaber, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(FaulhaberRead, RequestsTheObjectAndScalesTheValue) {
  const auto& c = GetParam();
  preset(1, c.index, c.sub, c.raw);
  BlockUnderTest b({}, {0}, {c.divisor}, {1, c.k}, device());
  c.block(FLAG_INIT, b.record());
  c.block(FLAG_OUTPUT, b.record());
  // Exact comparison works because the expected values are written as the same product, such as
  // 0.001 * -1234.0, rather than as a rounded decimal.
  EXPECT_EQ(b.output(0), c.expected);
  c.block(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);
  // A single frame is expected for all three phases, so init and end put nothing on the bus.
  expect_bus({to(1, {0x40, static_cast<uint8_t>(c.index), static_cast<uint8_t>(c.index >> 8), c.sub,
                     0, 0, 0, 0})});
}
// The analog cases show subindex 7 + intPar[1]: input 1 is read from 8 and input 3 from 10. A
// divisor of 0 marks blocks that do not scale by realPar[0]; the position case gives -100 / 8 =
// -12.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaulhaberRead,
    ::testing::Values(
        ReadCase{"AnalogInputOne", FH_5XXX_AD, 1, 0, 0x2314, 8, static_cast<uint16_t>(-1234),
                 0.001 * -1234.0},
        ReadCase{"AnalogInputThree", FH_5XXX_AD, 3, 0, 0x2314, 10, 5000, 0.001 * 5000.0},
        ReadCase{"Series3Analog", FH_3XXX_AD, 0, 0, 0x2313, 1, static_cast<uint16_t>(-7), -7.0},
        ReadCase{"Velocity", FH_5XXX_getV, 0, 0, 0x606C, 0, static_cast<uint32_t>(-3000), -3000.0},
        ReadCase{"Series3Position", FH_3XXX_ENC, 0, 8.0, 0x6064, 0, static_cast<uint32_t>(-100),
                 -12.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Faulhaber, TorqueReadFollowsTheTorqueSetPoint) {
  BlockUnderTest set({-250.0}, {}, {}, {1}, device());
  BlockUnderTest get({}, {0}, {}, {1}, device());
  FH_5XXX_setTQ(FLAG_INIT, set.record());
  FH_5XXX_getTQ(FLAG_INIT, get.record());
  FH_5XXX_setTQ(FLAG_OUTPUT, set.record());
  FH_5XXX_getTQ(FLAG_OUTPUT, get.record());
  // 0x6077 is 16 bits wide: its answer carries bytes 4-5 only.
  EXPECT_EQ(get.output(0), 65536.0 - 250.0);
}

TEST_F(Faulhaber, StartedDriveMovesToTheTarget) {
  BlockUnderTest init({}, {}, {0, 0, 0, 0, 0, 0}, {1, 0}, device());
  BlockUnderTest target({3000.0}, {}, {}, {1}, device());
  BlockUnderTest speed({}, {0}, {}, {1}, device());
  BlockUnderTest pos({}, {0}, {1.0}, {1}, device());
  FH_5XXX_INIT(FLAG_INIT, init.record());
  FH_5XXX_X(FLAG_INIT, target.record());
  FH_5XXX_getV(FLAG_INIT, speed.record());
  FH_3XXX_ENC(FLAG_INIT, pos.record());
  FH_5XXX_X(FLAG_OUTPUT, target.record());
  // The drive has to take in the target before the clock moves, or the 0.1 s would pass without
  // motion.
  settle();
  clock_.advance(0.1);  // 20000 counts/s, 3000 to go: under way
  FH_5XXX_getV(FLAG_OUTPUT, speed.record());
  FH_3XXX_ENC(FLAG_OUTPUT, pos.record());
  EXPECT_EQ(speed.output(0), 20000.0);
  EXPECT_EQ(pos.output(0), 2000.0);
  settle();
  // A further 0.1 s at 20000 counts/s would reach 4000, but the drive stops at its target of 3000
  // and reports speed 0.
  clock_.advance(0.1);
  FH_5XXX_getV(FLAG_OUTPUT, speed.record());
  FH_3XXX_ENC(FLAG_OUTPUT, pos.record());
  EXPECT_EQ(speed.output(0), 0.0);
  EXPECT_EQ(pos.output(0), 3000.0);
}

// The real blocks sleep: the pause function is the system's own unless a
// test replaces it. Only a lower bound is checked, which sleeping guarantees.
TEST_F(Faulhaber, WithoutATestHookTheStartUpReallyWaits) {
  // Passing null selects the system's own pause and returns the fixture's hook, which is put back
  // below before pauses() is checked.
  auto hook = orvel::can::set_pause_function(nullptr);
  BlockUnderTest b({0}, {}, {}, {1}, device());
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  FH_5XXX_X(FLAG_INIT, b.record());
  clock_gettime(CLOCK_MONOTONIC, &t1);
  orvel::can::set_pause_function(hook);
  // The nanosecond difference may be negative when a second boundary is crossed, and the sum still
  // holds: from 1.98 s to 2.03 s it is 1 - 0.95 = 0.05.
  const double waited = (t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9;
  EXPECT_GE(waited, 0.05);
  EXPECT_TRUE(pauses().empty()) << "the test hook was not used";
}

struct Block {
  const char* name;
  InitFn dispatch;
};
void PrintTo(const Block& c, std::ostream* os) { *os << c.name; }
class EveryFaulhaberBlock : public ::testing::TestWithParam<Block> {};

TEST_P(EveryFaulhaberBlock, IgnoresFlagsThatNameNoPhase) {
  // The record is large enough for whichever block is under test. The path does not exist, so a
  // flag wrongly taken for init would show up as a failed open.
  BlockUnderTest b({1.5}, {2.5}, {1, 2, 3, 4, 5, 6}, {1, 1}, "/nonexistent");
  orvel_test::expect_flags_ignored(GetParam().dispatch, b, {0, 5, -1, FLAG_UPDATE});
}

TEST_P(EveryFaulhaberBlock, ExitsWithStatusOneWhenTheBusDoesNotOpen) {
  // The threadsafe style runs the test program afresh for the child instead of continuing from a
  // fork, which matters when threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BlockUnderTest b({1.5}, {2.5}, {1, 2, 3, 4, 5, 6}, {1, 1}, "/nonexistent/ttyACM1");
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(GetParam().dispatch(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^canOpenTH: cannot open CAN device \"/nonexistent/ttyACM1\": No such file or "
              "directory\n$");
}
// A block added to this table gets both tests above, with its name as the test suffix.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EveryFaulhaberBlock,
    ::testing::Values(Block{"FH_5XXX_INIT", FH_5XXX_INIT}, Block{"FH_3XXX_INIT", FH_3XXX_INIT},
                      Block{"FH_5XXX_X", FH_5XXX_X}, Block{"FH_5XXX_setTQ", FH_5XXX_setTQ},
                      Block{"FH_5XXX_AD", FH_5XXX_AD}, Block{"FH_3XXX_AD", FH_3XXX_AD},
                      Block{"FH_5XXX_getV", FH_5XXX_getV}, Block{"FH_5XXX_getTQ", FH_5XXX_getTQ},
                      Block{"FH_3XXX_ENC", FH_3XXX_ENC}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

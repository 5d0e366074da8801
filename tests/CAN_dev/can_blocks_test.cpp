// The generic CAN and SDO blocks against simulated nodes over SLCAN.
#include <gtest/gtest.h>

#include "fake_services.hpp"

#include "blocks.h"
#include "block_under_test.hpp"
#include "can_sim_fixture.hpp"
#include "protocol_checks.hpp"

namespace {

using orvel::sim::NodeKind;
using orvel_test::BlockUnderTest;
using orvel_test::frame;
using orvel_test::Pause;

// A Baumer encoder whose SDO channel is configured to requests on 0x1E0 and
// answers on 0x5E0, the pair baumer_enc expects (answer = request + 0x400).
constexpr uint16_t kBaumerRequest = 0x1E0;

// The three simulated nodes answer under their own COB ids: node 5 takes requests on 0x605, node 2
// on 0x602, and the encoder at 9 takes them on 0x1E0 and answers on 0x5E0. The expected frames
// below depend on these numbers, so a node moved here must be moved in the cases too.
class CanBlocks : public orvel_test::SimulatedBus {
 protected:
  void add_nodes(orvel::sim::Simulator& s) override {
    s.add_node(NodeKind::kEpos, 5);
    s.add_node(NodeKind::kFaulhaber, 2);
    s.add_baumer(9, kBaumerRequest, kBaumerRequest + 0x400);
  }
};

// The five ints become the block's integer parameters in this order, and u is its input. cob is
// 0x600 plus the node, so node 5 gives 0x605.
struct SdoSendCase {
  const char* name;
  int node, index, subindex, fixed, use_input;
  double u;
  uint16_t cob;
  std::vector<uint8_t> data;  // bytes 4-7
};
// Without this, a failing case would be printed as raw bytes; with it the case name appears.
void PrintTo(const SdoSendCase& c, std::ostream* os) { *os << c.name; }

class CanSdoSend : public CanBlocks, public ::testing::WithParamInterface<SdoSendCase> {};

// The output starts at -9, which is neither the input nor zero, so both the copy during the step
// and the reset at the end show up as real writes.
TEST_P(CanSdoSend, WritesTheObjectEveryStepAndZeroAtEnd) {
  const auto& c = GetParam();
  BlockUnderTest b({c.u}, {-9}, {}, {c.node, c.index, c.subindex, c.fixed, c.use_input}, device());
  // SDO frames carry the index low byte first: 0x6040 travels as 40 60. The casts also drop higher
  // bits, so 0x12331 is expected as 31 23 and subindex 0x102 as 02.
  const auto idx_lo = static_cast<uint8_t>(c.index), idx_hi = static_cast<uint8_t>(c.index >> 8),
             sub = static_cast<uint8_t>(c.subindex);
  can_sdo_send(FLAG_INIT, b.record());
  can_sdo_send(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), c.u) << "the output copies the input";
  can_sdo_send(FLAG_OUTPUT, b.record());
  can_sdo_send(FLAG_END, b.record());
  EXPECT_EQ(b.output(0), 0.0);
  EXPECT_EQ(orvel::can::open_count(), 0) << "end closes the bus";
  // Two output calls must give two equal frames and the end call one with zero data. Init must
  // send nothing, since expect_bus compares the whole list.
  const auto step = frame(c.cob, {0x22, idx_lo, idx_hi, sub, c.data[0], c.data[1], c.data[2], c.data[3]});
  expect_bus({step, step, frame(c.cob, {0x22, idx_lo, idx_hi, sub, 0, 0, 0, 0})});
}
// Inputs are cut toward zero, so 15.7 gives 15 and -2.9 gives -2 (FE FF FF FF). 70000.2 becomes
// 0x11170, sent as 70 11 01 00, and its use_input of 7 shows that a nonzero value other than 1
// also selects the input. 1e12 does not fit in 32 bits and is held at 0x7FFFFFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanSdoSend,
    ::testing::Values(
        SdoSendCase{"InputTruncated", 5, 0x6040, 0, 0, 1, 15.7, 0x605, {0x0F, 0x00, 0x00, 0x00}},
        SdoSendCase{"FixedValue", 5, 0x6040, 0, -1, 0, 15.7, 0x605, {0xFF, 0xFF, 0xFF, 0xFF}},
        SdoSendCase{"NegativeTowardZero", 5, 0x607A, 0, 0, 1, -2.9, 0x605, {0xFE, 0xFF, 0xFF, 0xFF}},
        SdoSendCase{"LowBitsOfIndexAndSubindex", 2, 0x12331, 0x102, 0, 7, 70000.2, 0x602,
                    {0x70, 0x11, 0x01, 0x00}},
        SdoSendCase{"BeyondInt32", 2, 0x6071, 0, 0, 1, 1e12, 0x602, {0xFF, 0xFF, 0xFF, 0x7F}}),
    [](const auto& info) { return std::string(info.param.name); });

// The empty output list stands for a block with nothing connected to its output; it must still
// send the step and the closing zero.
TEST_F(CanBlocks, CanSdoSendWithoutOutputOnlySends) {
  BlockUnderTest b({3}, {}, {}, {2, 0x6040, 0, 0, 1}, device());
  can_sdo_send(FLAG_INIT, b.record());
  can_sdo_send(FLAG_OUTPUT, b.record());
  can_sdo_send(FLAG_END, b.record());
  expect_bus({frame(0x602, {0x22, 0x40, 0x60, 0x00, 3, 0, 0, 0}),
              frame(0x602, {0x22, 0x40, 0x60, 0x00, 0, 0, 0, 0})});
  // Read only after expect_bus has waited for both frames; earlier, the object could still hold
  // the 3 from the step.
  EXPECT_EQ(node(2, [](auto& n) { return n.object(0x6040, 0); }), 0u);
}

// The raw answer is taken as signed and multiplied by the real parameter: -1000 * 0.5 = -500, then
// 3 * 0.5 = 1.5. The object changes between the steps, so the second result can only come from a
// fresh request.
TEST_F(CanBlocks, CanSdoRecvRequestsAndScalesTheAnswer) {
  preset(2, 0x6064, 0, static_cast<uint32_t>(-1000));
  BlockUnderTest b({}, {0}, {0.5}, {2, 0x6064, 0}, device());
  can_sdo_recv(FLAG_INIT, b.record());
  can_sdo_recv(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), -500.0);
  preset(2, 0x6064, 0, 3);
  can_sdo_recv(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1.5);
  can_sdo_recv(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 1) << "the block leaves the bus open";
  // Command 0x40 asks to read an object, and its data bytes are zero. One request per output call
  // is expected, none from init or end.
  const auto request = frame(0x602, {0x40, 0x64, 0x60, 0x00, 0, 0, 0, 0});
  expect_bus({request, request});
}

// "$NAME" takes the device from the environment, so a built program can be
// pointed at another adapter without a rebuild.
TEST_F(CanBlocks, DeviceFromAnEnvironmentVariable) {
  // Must be set before init, which opens the device.
  setenv("ORVEL_TEST_CAN_DEVICE", device().c_str(), 1);
  preset(2, 0x6064, 0, 12);
  BlockUnderTest b({}, {0}, {1.0}, {2, 0x6064, 0}, "$ORVEL_TEST_CAN_DEVICE");
  can_sdo_recv(FLAG_INIT, b.record());
  can_sdo_recv(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 12.0);
  unsetenv("ORVEL_TEST_CAN_DEVICE");
}

TEST_F(CanBlocks, CanSdoRecvReadsUnderTheNodesAnswerCobId) {
  // Node 5 and node 2 both hold 0x6064; only node 2's answer (0x582) counts.
  preset(5, 0x6064, 0, 111);
  preset(2, 0x6064, 0, 222);
  BlockUnderTest b2({}, {0}, {1.0}, {2, 0x6064, 0}, device());
  // Both blocks share one bus and are initialised before either reads, and the loop alternates
  // them, so a value stored without regard to the node would give one block the other's number.
  // Neither gets an end call; TearDown closes what they opened.
  BlockUnderTest b5({}, {0}, {1.0}, {5, 0x6064, 0}, device());
  can_sdo_recv(FLAG_INIT, b2.record());
  can_sdo_recv(FLAG_INIT, b5.record());
  for (int k = 0; k < 2; ++k) {
    can_sdo_recv(FLAG_OUTPUT, b2.record());
    can_sdo_recv(FLAG_OUTPUT, b5.record());
    EXPECT_EQ(b2.output(0), 222.0);
    EXPECT_EQ(b5.output(0), 111.0);
  }
}

// Here the parameters hold full COB ids, request first and answer last, instead of a node number.
// The result is 4000 * 0.25 = 1000.
TEST_F(CanBlocks, CanGenRecvUsesItsOwnCobIds) {
  preset(9, 0x6004, 0, 4000);
  // Request to the encoder's configured channel, answer read on 0x5E0.
  BlockUnderTest b({}, {0}, {0.25}, {kBaumerRequest, 0x6004, 0, kBaumerRequest + 0x400}, device());
  can_gen_recv(FLAG_INIT, b.record());
  can_gen_recv(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1000.0);
  can_gen_recv(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 1) << "the block leaves the bus open";
  expect_bus({frame(kBaumerRequest, {0x40, 0x04, 0x60, 0x00, 0, 0, 0, 0})});
}

// With the zero switch on, offset is the low 16 bits of at_init read as signed, and d is later
// minus offset, again cut to 16 signed bits. With it off, offset stays 0.
struct BaumerCase {
  const char* name;
  int zero_switch;
  uint32_t at_init, later;  // encoder positions
  double counts;
  int offset;  // intPar[1] after init
  int d;       // wrapped difference
};
void PrintTo(const BaumerCase& c, std::ostream* os) { *os << c.name; }
class BaumerEnc : public CanBlocks, public ::testing::WithParamInterface<BaumerCase> {};

TEST_P(BaumerEnc, TurnsTheWrappedCountIntoAnAngle) {
  const auto& c = GetParam();
  preset(9, 0x6004, 0, c.at_init);
  BlockUnderTest b({}, {0}, {c.counts}, {kBaumerRequest, c.zero_switch}, device());
  baumer_enc(FLAG_INIT, b.record());
  // Parameter 1 holds the zero switch before init and the offset afterwards, so it cannot be read
  // as the switch once init has run.
  EXPECT_EQ(b.int_par(1), c.offset);
  preset(9, 0x6004, 0, c.later);
  baumer_enc(FLAG_OUTPUT, b.record());
  // The comparison is exact, so the formula keeps this order of operations; rearranging it could
  // change the last bit of the result.
  EXPECT_EQ(b.output(0), (c.d * (3.14159265359 + 3.14159265359)) / c.counts);
  baumer_enc(FLAG_END, b.record());
  EXPECT_EQ(orvel::can::open_count(), 0);

  const auto request = frame(kBaumerRequest, {0x40, 0x04, 0x60, 0x00, 0, 0, 0, 0});
  // Zeroing costs one request and a 50 ms pause during init; the pause is recorded with one frame
  // already sent, which proves the request goes first. Without zeroing, init neither sends nor
  // pauses.
  if (c.zero_switch) {
    expect_bus({request, request});
    EXPECT_EQ(pauses(), (std::vector<Pause>{{1, 50000}})) << "50 ms for the zero reading";
  } else {
    expect_bus({request});
    EXPECT_TRUE(pauses().empty());
  }
}
// In HighBitsIgnored only 0x2345 and 0x2346 remain of the two positions, a difference of 1. In
// NegativeOffset 0xFFFF reads as -1, and 1 - (-1) = 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaumerEnc,
    ::testing::Values(
        BaumerCase{"NoZeroing", 0, 5000, 1024, 4096, 0, 1024},
        BaumerCase{"ZeroAtStart", 1, 1000, 1500, 4096, 1000, 500},
        // 32000 at start, then -32000 as a 16-bit count: 1536 counts on, not -64000.
        BaumerCase{"WrapsIn16Bits", 1, 32000, 0x10000 - 32000, 8192, 32000, 1536},
        BaumerCase{"HighBitsIgnored", 1, 0x12345, 0x22346, 4096, 0x2345, 1},
        BaumerCase{"NegativeOffset", 1, 0xFFFF, 0x0001, 4096, -1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// 1024 of 4096 counts is a quarter turn. Exact equality with the literal works because the
// remaining factors are powers of two, which scale a double without rounding.
TEST_F(CanBlocks, BaumerQuarterTurnIsHalfPi) {
  preset(9, 0x6004, 0, 1024);
  BlockUnderTest b({}, {0}, {4096}, {kBaumerRequest, 0}, device());
  baumer_enc(FLAG_INIT, b.record());
  baumer_enc(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), 1.570796326795);
}

TEST_F(CanBlocks, BaumerFollowsTheTurningShaft) {
  BlockUnderTest b({}, {0}, {4096}, {kBaumerRequest, 0}, device());
  baumer_enc(FLAG_INIT, b.record());
  // Writing the encoder's preset object moves its position, so the next read of 0x6004 must return
  // 100.
  node(9, [](auto& n) { return n.set_object(0x6003, 0, 100); });  // preset value
  baumer_enc(FLAG_OUTPUT, b.record());
  EXPECT_EQ(b.output(0), (100 * (3.14159265359 + 3.14159265359)) / 4096);
}

using Dispatcher = void (*)(int, python_block*);
struct Block {
  const char* name;
  Dispatcher dispatch;
};
void PrintTo(const Block& c, std::ostream* os) { *os << c.name; }
// Each entry pairs a dispatcher with the name that appears in the test's own name, so names must
// be unique and hold only characters valid there.
const auto kBlocks = ::testing::Values(Block{"can_sdo_send", can_sdo_send},
                                       Block{"can_sdo_recv", can_sdo_recv},
                                       Block{"can_gen_recv", can_gen_recv},
                                       Block{"baumer_enc", baumer_enc});
auto block_name = [](const auto& info) { return std::string(info.param.name); };

class EveryCanBlock : public ::testing::TestWithParam<Block> {};

// One record has to suit four blocks, so it carries enough parameters for the longest list. Flags
// 0, 5 and -1 are no phase, and FLAG_UPDATE is one these blocks do nothing for.
TEST_P(EveryCanBlock, IgnoresFlagsThatNameNoPhase) {
  BlockUnderTest b({1.5}, {2.5}, {1, 2}, {1, 0x6064, 0, 0x581, 0}, "/nonexistent");
  orvel_test::expect_flags_ignored(GetParam().dispatch, b, {0, 5, -1, FLAG_UPDATE});
}

TEST_P(EveryCanBlock, ExitsWithStatusOneWhenTheBusDoesNotOpen) {
  // This style runs the child by starting the test binary afresh, so it does not inherit a
  // half-copied state from threads alive in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  BlockUnderTest b({1.5}, {2.5}, {1, 2}, {1, 0x6064, 0, 0x581, 1}, "/nonexistent/ttyACM0");
  // The block says nothing itself; the library names the device and the reason.
  EXPECT_EXIT(ORVEL_AS_THE_PROGRAM(GetParam().dispatch(FLAG_INIT, b.record())), ::testing::ExitedWithCode(1),
              "^canOpenTH: cannot open CAN device \"/nonexistent/ttyACM0\": No such file or "
              "directory\n$");
}
INSTANTIATE_TEST_SUITE_P(Blocks, EveryCanBlock, kBlocks, block_name);

}  // namespace

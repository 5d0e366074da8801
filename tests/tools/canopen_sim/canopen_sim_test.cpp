// The node simulator on its own: NMT, SDO answers and aborts, the drive
// state machine and motion, the SLCAN adapter it plays, and the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "can_sim_fixture.hpp"
#include "subprocess.hpp"

namespace {

using orvel::can::CanFrame;
using orvel::sim::NmtState;
using orvel::sim::NodeKind;
using orvel::sim::Simulator;
using orvel_test::frame;

// Feeds CAN frames and SLCAN lines straight into a Simulator and compares the frames or text it
// returns. The fixture holds three nodes on a manual clock, so motion depends on the seconds a
// test advances and its results are exact integers. Tests change a node through SDO writes, let
// time pass, then look at it through an SDO read or, without bus traffic, through with_node. The
// last tests start the program as a separate process and check its exit status, its output and,
// for the served model, a real exchange over its link.
CanFrame sdo(uint16_t cob, std::initializer_list<uint8_t> bytes) { return frame(cob, bytes); }

class Sim : public ::testing::Test {
 protected:
  // The Baumer node takes its request and answer identifiers as arguments, here 0x603 and 0x583,
  // whereas the other two are addressed at 0x600 and 0x580 plus their id.
  Sim() : sim(options()) {
    sim.add_node(NodeKind::kEpos, 1);
    sim.add_node(NodeKind::kFaulhaber, 2);
    sim.add_baumer(3, 0x603, 0x583);
  }
  orvel::sim::SimOptions options() {
    orvel::sim::SimOptions o;
    o.clock = clock.function();
    return o;
  }
  NmtState nmt(uint8_t id) { return sim.with_node(id, [](auto& n) { return n.nmt(); }); }
  // Looks the object up directly, so it works whatever NMT state the node is in. An absent object
  // is an empty optional, which compares unequal to any number and so fails an EXPECT_EQ against
  // 0u.
  std::optional<uint32_t> object(uint8_t id, uint16_t index, uint8_t sub) {
    return sim.with_node(id, [&](auto& n) { return n.object(index, sub); });
  }
  // Writes an object of node 1 or 2 and expects the acknowledgement.
  void write(uint8_t id, uint8_t cmd, uint16_t index, uint8_t sub, uint32_t v) {
    // SDO requests go to 0x600 + id and answers come from 0x580 + id. Index and value travel low
    // byte first: 0x6040 is sent as 40 60.
    const uint16_t rx = static_cast<uint16_t>(0x600 + id), tx = static_cast<uint16_t>(0x580 + id);
    const auto lo = static_cast<uint8_t>(index), hi = static_cast<uint8_t>(index >> 8);
    auto answers = sim.handle(sdo(rx, {cmd, lo, hi, sub, static_cast<uint8_t>(v),
                                       static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                       static_cast<uint8_t>(v >> 24)}));
    // The answer must be exactly one frame, command 0x60 with index and subindex echoed. ASSERT
    // leaves this helper but not the calling test, which runs on after a failed write.
    ASSERT_EQ(answers, (std::vector<CanFrame>{sdo(tx, {0x60, lo, hi, sub, 0, 0, 0, 0})}));
  }
  // Reads subindex 0 over SDO. The four data bytes are joined without regard to the object's size,
  // so a negative 16-bit object would read as positive: 2E FB 00 00 gives 64302.
  int32_t read(uint8_t id, uint16_t index) {
    auto a = sim.handle(sdo(static_cast<uint16_t>(0x600 + id),
                            {0x40, static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8), 0,
                             0, 0, 0, 0}));
    EXPECT_EQ(a.size(), 1u);
    // An empty answer is already recorded as a failure above; returning here keeps a[0] from being
    // read out of an empty vector.
    if (a.empty()) return 0;
    // The top byte is widened to unsigned before the shift because 0xFF << 24 does not fit an int.
    // F0 D8 FF FF becomes 0xFFFFD8F0, which is -10000.
    return static_cast<int32_t>(a[0].data[4] | a[0].data[5] << 8 | a[0].data[6] << 16 |
                                static_cast<uint32_t>(a[0].data[7]) << 24);
  }

  // Must stay declared before sim: members are built in this order, and building sim calls
  // options(), which takes the clock's function.
  orvel::sim::ManualClock clock;
  Simulator sim;
};

TEST_F(Sim, NmtCommandsChangeTheAddressedNodesOnly) {
  EXPECT_EQ(nmt(1), NmtState::kPreOperational) << "after boot";
  // An NMT frame has identifier 0 and carries the command, then the node id, with id 0 meaning all
  // nodes. It is not acknowledged, hence the empty answer.
  EXPECT_TRUE(sim.handle(frame(0, {0x01, 0x01})).empty());
  EXPECT_EQ(nmt(1), NmtState::kOperational);
  EXPECT_EQ(nmt(2), NmtState::kPreOperational);
  sim.handle(frame(0, {0x02, 0x00}));  // all nodes
  EXPECT_EQ(nmt(1), NmtState::kStopped);
  EXPECT_EQ(nmt(2), NmtState::kStopped);
  sim.handle(frame(0, {0x80, 0x02}));
  EXPECT_EQ(nmt(2), NmtState::kPreOperational);
  EXPECT_EQ(nmt(1), NmtState::kStopped);
  sim.handle(frame(0, {0x01, 0x05}));  // nobody
  EXPECT_EQ(nmt(2), NmtState::kPreOperational);
}

// The same request is sent twice, so the silence can only come from the stopped state: once 0x80
// makes the node pre-operational, it answers.
TEST_F(Sim, AStoppedNodeAnswersNoSdo) {
  sim.handle(frame(0, {0x02, 0x01}));
  EXPECT_TRUE(sim.handle(sdo(0x601, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0})).empty());
  sim.handle(frame(0, {0x80, 0x01}));
  EXPECT_EQ(sim.handle(sdo(0x601, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0})).size(), 1u);
}

TEST_F(Sim, ResetNodeRestoresTheDictionaryAndSaysBootUp) {
  write(1, 0x2B, 0x1017, 0, 1000);
  sim.handle(frame(0, {0x01, 0x01}));
  // The node is operational with a changed 0x1017 before the reset, so both the state and the
  // object have something to lose. The boot-up message is one zero byte on 0x700 + id.
  EXPECT_EQ(sim.handle(frame(0, {0x81, 0x01})), (std::vector<CanFrame>{frame(0x701, {0x00})}));
  EXPECT_EQ(nmt(1), NmtState::kPreOperational);
  EXPECT_EQ(object(1, 0x1017, 0), 0u);
  EXPECT_EQ(sim.handle(frame(0, {0x82, 0x00})),
            (std::vector<CanFrame>{frame(0x701, {0x00}), frame(0x702, {0x00}),
                                   frame(0x703, {0x00})}));
}

// The command byte of the answer tells the size through its count of unused data bytes: 0x43 for
// none, 0x4B for two, 0x4F for three. Unused bytes are zero, and 0xFB2E is not sign extended into
// them.
TEST_F(Sim, UploadsAnswerWithTheObjectsSize) {
  sim.with_node(2, [](auto& n) { return n.set_object(0x2314, 8, 0xFB2E); });
  EXPECT_EQ(sim.handle(sdo(0x601, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0})),
            (std::vector<CanFrame>{sdo(0x581, {0x43, 0x00, 0x10, 0x00, 0x92, 0x01, 0x02, 0x00})}));
  EXPECT_EQ(sim.handle(sdo(0x602, {0x40, 0x14, 0x23, 0x08, 0, 0, 0, 0})),
            (std::vector<CanFrame>{sdo(0x582, {0x4B, 0x14, 0x23, 0x08, 0x2E, 0xFB, 0, 0})}));
  EXPECT_EQ(sim.handle(sdo(0x601, {0x40, 0x18, 0x10, 0x00, 0, 0, 0, 0})),
            (std::vector<CanFrame>{sdo(0x581, {0x4F, 0x18, 0x10, 0x00, 0x04, 0, 0, 0})}));
}

struct AbortCase {
  const char* name;
  CanFrame request;
  uint32_t code;
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
// Sim already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SimAbort : public Sim, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(SimAbort, RefusesWithTheAbortCode) {
  const auto& c = GetParam();
  const auto& r = c.request;
  // An abort echoes index and subindex from the request, then gives the code low byte first:
  // 0x06020000 ends the frame as 00 00 02 06. Reading no further than data[3] lets the four-byte
  // ShortFrame request use the same code.
  CanFrame expected = sdo(0x581, {0x80, r.data[1], r.data[2], r.data[3], static_cast<uint8_t>(c.code),
                                  static_cast<uint8_t>(c.code >> 8), static_cast<uint8_t>(c.code >> 16),
                                  static_cast<uint8_t>(c.code >> 24)});
  EXPECT_EQ(sim.handle(c.request), (std::vector<CanFrame>{expected}));
}
// WrongLength announces four bytes (0x23) for the controlword, which takes two. Segmented uses
// 0x21, which lacks the expedited bit 0x02. UnknownSubindex asks for an object that exists, and so
// gets another code than UnknownObject.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimAbort,
    ::testing::Values(
        AbortCase{"UnknownObject", sdo(0x601, {0x40, 0x55, 0x55, 0x00, 0, 0, 0, 0}), 0x06020000},
        AbortCase{"UnknownSubindex", sdo(0x601, {0x40, 0x40, 0x60, 0x05, 0, 0, 0, 0}), 0x06090011},
        AbortCase{"WriteUnknownObject", sdo(0x601, {0x22, 0x55, 0x55, 0x00, 1, 0, 0, 0}), 0x06020000},
        AbortCase{"WriteReadOnly", sdo(0x601, {0x23, 0x64, 0x60, 0x00, 1, 0, 0, 0}), 0x06010002},
        AbortCase{"WrongLength", sdo(0x601, {0x23, 0x40, 0x60, 0x00, 6, 0, 0, 0}), 0x06070010},
        AbortCase{"Segmented", sdo(0x601, {0x21, 0x40, 0x60, 0x00, 2, 0, 0, 0}), 0x05040001},
        AbortCase{"BlockTransfer", sdo(0x601, {0xA0, 0x40, 0x60, 0x00, 0, 0, 0, 0}), 0x05040001},
        AbortCase{"ErrorHistoryNonZero", sdo(0x601, {0x2F, 0x03, 0x10, 0x00, 1, 0, 0, 0}),
                  0x06090030},
        AbortCase{"ShortFrame", sdo(0x601, {0x40, 0x40, 0x60, 0x00}), 0x05040001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sim, DownloadsAreTakenInTheObjectsSize) {
  write(1, 0x22, 0x60F6, 1, 0x123404D2);  // size not given: the object's 16 bits
  EXPECT_EQ(object(1, 0x60F6, 1), 0x04D2u);
  write(2, 0x2B, 0x2332, 1, 0x2C);
  EXPECT_EQ(object(2, 0x2332, 1), 0x2Cu);
  write(2, 0x2F, 0x6098, 0, 37);
  EXPECT_EQ(object(2, 0x6098, 0), 37u);
}

TEST_F(Sim, DriveStateMachineFollowsTheControlword) {
  // The mask keeps the state bits 0 to 3, 5 and 6, so that others, such as target reached at bit
  // 10, cannot disturb the comparison.
  auto sw = [&] { return object(2, 0x6041, 0).value() & 0x006F; };
  EXPECT_EQ(sw(), 0x0040u) << "switch on disabled";
  // The write is still acknowledged, as write() insists; the drive takes the value and stays in
  // its state.
  write(2, 0x2B, 0x6040, 0, 0x07);
  EXPECT_EQ(sw(), 0x0040u) << "switch on needs ready to switch on first";
  write(2, 0x2B, 0x6040, 0, 0x06);
  EXPECT_EQ(sw(), 0x0021u);
  write(2, 0x2B, 0x6040, 0, 0x07);
  EXPECT_EQ(sw(), 0x0023u);
  write(2, 0x2B, 0x6040, 0, 0x0F);
  EXPECT_EQ(sw(), 0x0027u);
  write(2, 0x2B, 0x6040, 0, 0x80);
  EXPECT_EQ(sw(), 0x0040u) << "fault reset";
}

TEST_F(Sim, ProfilePositionMovesAtTheTopSpeedToTheTarget) {
  for (uint16_t cw : {0x06, 0x07, 0x0F}) write(2, 0x2B, 0x6040, 0, cw);
  write(2, 0x2F, 0x6060, 0, 1);
  write(2, 0x23, 0x607A, 0, static_cast<uint32_t>(-30000));
  clock.advance(0.5);
  EXPECT_EQ(read(2, 0x6064), 0) << "no new set-point bit yet";
  // 0x3F is the enabling 0x0F plus bit 4, new set-point, and bit 5, change at once. The target
  // written earlier takes effect only now.
  write(2, 0x2B, 0x6040, 0, 0x3F);
  clock.advance(0.5);
  EXPECT_EQ(read(2, 0x6064), -10000);
  EXPECT_EQ(read(2, 0x606C), -20000);
  // The remaining 20000 counts need 1 s at 20000 counts/s; the surplus 4 s show that the drive
  // stops at the target instead of running past it.
  clock.advance(5);
  EXPECT_EQ(read(2, 0x6064), -30000);
  EXPECT_EQ(read(2, 0x606C), 0);
  EXPECT_TRUE(object(2, 0x6041, 0).value() & 0x0400) << "target reached";
}

TEST_F(Sim, HomingSetsThePositionToZero) {
  // A position other than zero is planted first, since a fresh node reads 0 even without homing.
  // The clock is not advanced, so homing must finish within the controlword write.
  sim.with_node(2, [](auto& n) { return n.set_object(0x6064, 0, 777); });
  for (uint16_t cw : {0x06, 0x07, 0x0F}) write(2, 0x2B, 0x6040, 0, cw);
  write(2, 0x2F, 0x6060, 0, 6);
  write(2, 0x2B, 0x6040, 0, 0x1F);
  EXPECT_EQ(read(2, 0x6064), 0);
  EXPECT_TRUE(object(2, 0x6041, 0).value() & 0x1000) << "homing attained";
}

TEST_F(Sim, CurrentAndTorqueDriveTheSpeed) {
  for (uint16_t cw : {0x06, 0x07, 0x0F}) write(1, 0x22, 0x6040, 0, cw);
  write(1, 0x22, 0x6060, 0, 0xFD);  // EPOS current mode
  // The cast to 16 bits sends -50 as CE FF 00 00. At 10 counts/s per mA this gives -500 counts/s,
  // hence -1000 counts after 2 s.
  write(1, 0x22, 0x2030, 0, static_cast<uint16_t>(-50));
  clock.advance(2);
  EXPECT_EQ(read(1, 0x606C), -500) << "gain 10 counts/s per mA";
  EXPECT_EQ(read(1, 0x6064), -1000);

  for (uint16_t cw : {0x06, 0x07, 0x0F}) write(2, 0x2B, 0x6040, 0, cw);
  write(2, 0x2F, 0x6060, 0, 10);
  write(2, 0x2B, 0x6071, 0, 30);
  clock.advance(1);
  EXPECT_EQ(read(2, 0x606C), 300);
  EXPECT_EQ(read(2, 0x6077), 30) << "torque actual follows the target";
}

// Mode and set value are written but no controlword, so the drive is never enabled and the
// position must not change.
TEST_F(Sim, DisabledDriveStaysStill) {
  write(1, 0x22, 0x6060, 0, 0xFF);
  write(1, 0x22, 0x2062, 0, 5000);
  clock.advance(1);
  EXPECT_EQ(read(1, 0x6064), 0);
}

TEST_F(Sim, MaxonCommandsOfTheEpos) {
  EXPECT_TRUE(sim.handle(sdo(0x601, {0x00, 0x15, 0x02, 0x00, 0, 0, 0x2C, 0x01})).empty());
  sim.handle(sdo(0x601, {0x00, 0x05, 0x01, 0x00, 0, 0, 0, 0}));  // enable
  sim.handle(sdo(0x601, {0x00, 0x22, 0x64, 0x00, 0, 0, 0, 0}));  // 100
  clock.advance(0.5);
  // The answer repeats the first four bytes, then gives the position: F4 01 is 500, from 100 at 10
  // counts/s per unit over 0.5 s.
  EXPECT_EQ(sim.handle(sdo(0x601, {0x00, 0x14, 0x88, 0x00, 0x01, 0, 0, 0})),
            (std::vector<CanFrame>{sdo(0x581, {0x00, 0x14, 0x88, 0x00, 0xF4, 0x01, 0, 0})}));
}

TEST_F(Sim, BaumerPresetAndTurningShaft) {
  orvel::sim::SimOptions o = options();
  o.physics.baumer_speed = -1000;
  // The shaft speed belongs to the options, so a second simulator is built with it; it runs on the
  // fixture's clock all the same.
  Simulator turning(o);
  turning.add_baumer(7, 0x1E7, 0x5E7);
  auto a = turning.handle(sdo(0x1E7, {0x23, 0x03, 0x60, 0x00, 0xF4, 0x01, 0, 0}));  // preset 500
  ASSERT_EQ(a, (std::vector<CanFrame>{sdo(0x5E7, {0x60, 0x03, 0x60, 0x00, 0, 0, 0, 0})}));
  clock.advance(1);  // 500 - 1000: wraps below zero to the top of the range
  // 0C FE FF 00 is 0x00FFFE0C, that is 2^24 - 500: the position counts modulo 2^24.
  EXPECT_EQ(turning.handle(sdo(0x1E7, {0x40, 0x04, 0x60, 0x00, 0, 0, 0, 0})),
            (std::vector<CanFrame>{sdo(0x5E7, {0x43, 0x04, 0x60, 0x00, 0x0C, 0xFE, 0xFF, 0x00})}));
  EXPECT_TRUE(turning.handle(sdo(0x607, {0x40, 0x04, 0x60, 0x00, 0, 0, 0, 0})).empty())
      << "the standard channel is not served";
}

TEST_F(Sim, PlaysAnSlcanAdapter) {
  EXPECT_EQ(sim.handle_line("t0002" "0101"), "\a") << "closed channel";
  EXPECT_EQ(sim.handle_line("S8"), "\r");
  EXPECT_EQ(sim.handle_line("S9"), "\a");
  EXPECT_EQ(sim.handle_line("O"), "\r");
  EXPECT_EQ(sim.handle_line("S8"), "\a") << "no bit rate change while open";
  EXPECT_EQ(sim.handle_line("V"), "V1013\r");
  // A t line holds three hex digits of identifier, one digit of length and the data. The adapter
  // first confirms sending with z, then delivers the node's answer as a t line of its own.
  EXPECT_EQ(sim.handle_line("t6018" "4000100000000000"),
            "z\rt5818" "4300100092010200\r");
  EXPECT_EQ(sim.handle_line("t6018" "40001000"), "\a") << "malformed frame";
  EXPECT_EQ(sim.handle_line("Q"), "\a");
  EXPECT_EQ(sim.received().size(), 1u) << "only good frames on an open channel reach the bus";
}

TEST(SimAdapterStyle, CrLfAndLowerCase) {
  orvel::sim::SimOptions o;
  o.crlf = o.lowercase = true;
  Simulator s(o);
  s.add_node(NodeKind::kEpos, 1);
  s.handle_line("O");
  EXPECT_EQ(s.handle_line("t6018" "40001000" "00000000"), "z\r\nt5818" "4300100092010200" "\r\n");
  // The EPOS has no object 0x60FF, so this is an abort. Its ff shows the lower case, which the
  // digits of the answer before could not, while the request may use capitals.
  EXPECT_EQ(s.handle_line("t6018" "40FF6000" "00000000"), "z\r\nt5818" "80ff600000000206" "\r\n");
}

// A long run keeps no log of frames, yet waits on them still work.
TEST(SimFrameLog, CountedButNotKeptOnRequest) {
  orvel::sim::SimOptions o;
  o.keep_received = false;
  Simulator s(o);
  s.add_node(NodeKind::kEpos, 1);
  for (int k = 0; k < 3; ++k) s.handle(sdo(0x601, {0x40, 0x00, 0x10, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(s.received().empty());
  // With a timeout of zero the call just compares the count, so the two checks pin it at exactly
  // 3.
  EXPECT_TRUE(s.wait_received(3, std::chrono::milliseconds(0)));
  EXPECT_FALSE(s.wait_received(4, std::chrono::milliseconds(0)));
}

// The program, as a user runs it.
const std::string kSim = CANOPEN_SIM_PATH;

// A --link path that names a file of the user's is no old link: the file
// stays and the program refuses to start.
TEST(SimProgram, LinkNeverReplacesAFile) {
  // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X
  // characters.
  char dir_template[] = "/tmp/canopen_sim_testXXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string file = std::string(dir_template) + "/notes.txt";
  std::ofstream(file) << "keep me";
  orvel_test::RunOptions opts;
  opts.timeout_seconds = 20;  // the old behaviour served on and never ended
  auto r = orvel_test::run_program({kSim, "--epos", "1", "--link", file}, opts);
  // Status 1 means a failure while starting; wrong arguments end with 2, as the next test shows.
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("canopen_sim: cannot link " + file), std::string::npos) << r.err;
  std::ifstream in(file);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "keep me");
  unlink(file.c_str());
  rmdir(dir_template);
}

TEST(SimProgram, HelpAndBadArguments) {
  auto help = orvel_test::run_program({kSim, "--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_NE(help.out.find("--epos N"), std::string::npos);
  // In order: no node at all, ids just outside 1 to 127, an identifier above the 11-bit limit
  // 0x7FF, a value for a node that was not added, a value for an unknown object, and a stray word.
  // The first element spells out its type so that the list's type can be deduced.
  for (std::vector<std::string> args : {std::vector<std::string>{kSim},
                                        {kSim, "--epos", "0"},
                                        {kSim, "--epos", "128"},
                                        {kSim, "--baumer", "3,0x900,1"},
                                        {kSim, "--epos", "1", "--set", "2:0x6064:0=5"},
                                        {kSim, "--epos", "1", "--set", "1:0x5555:0=5"},
                                        {kSim, "--epos", "1", "extra"}}) {
    auto r = orvel_test::run_program(args);
    EXPECT_EQ(r.exit_status, 2) << args.back();
    EXPECT_NE(r.err.find("canopen_sim: "), std::string::npos) << args.back();
  }
}

TEST(SimProgram, ServesAModelAndLogsItsFrames) {
  char dir_template[] = "/tmp/canopen_sim_testXXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template, link = dir + "/can0", log = dir + "/log";
  const pid_t pid = fork();
  if (pid == 0) {
    freopen(log.c_str(), "w", stdout);
    execl(kSim.c_str(), kSim.c_str(), "--epos", "1", "--set", "1:0x6064:0=-42", "--link",
          link.c_str(), "--answers", static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit ends the child without running the test program's exit
    // handlers a second time.
    _exit(127);
  }
  auto log_text = [&] {
    std::ifstream in(log);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Polls the log for up to 1000 x 10 ms, about 10 s, and returns false instead of hanging if the
  // text never comes.
  auto wait_for = [&](const std::string& text) {
    for (int k = 0; k < 1000 && log_text().find(text) == std::string::npos; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return log_text().find(text) != std::string::npos;
  };
  // The link must not be opened before this line appears in the log, since the child starts at its
  // own pace.
  ASSERT_TRUE(wait_for("canopen_sim: SLCAN on " + link + "\n")) << log_text();

  orvel_test::set_Tsamp(20.0);
  // canOpenTH takes a writable char pointer, which the const link cannot give.
  std::string device = link;
  ASSERT_EQ(canOpenTH(device.data()), 0);
  registerMsg(0x581, 0x6064, 0);
  uint8_t req[8] = {0x40, 0x64, 0x60, 0x00, 0, 0, 0, 0};
  sendMsg(0x601, req, 8);
  EXPECT_EQ(getValue(0x581, 0x6064, 0), -42);
  canClose();
  orvel_test::set_Tsamp(0.0002);

  // The position -42 is 0xFFFFFFD6, on the bus D6 FF FF FF.
  EXPECT_TRUE(wait_for("rx 601 [8] 40 64 60 00 00 00 00 00\ntx 581 [8] 43 64 60 00 D6 FF FF FF\n"))
      << log_text();
  // SIGINT lets the program shut down by itself, so a normal exit with status 0 and the removal of
  // the link can be checked.
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat st {};
  // lstat looks at the link itself; stat would also fail on a link left behind whose target is
  // gone.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link is removed at exit";
  unlink(log.c_str());
  rmdir(dir.c_str());
}

}  // namespace

// The device registry seen through the blocks that share it: who opens a
// board, who locks, who unlocks, who closes, and what each of them prints.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "comedi_test_support.hpp"

namespace {

using comedi_test::CapturedOutput;
using comedi_test::ComediTest;
using orvel_test::BlockUnderTest;
namespace board = comedi_test::board;

// Its digit selects entry 0 of the registry arrays, the index used throughout the life cycle test.
const std::string kBoard0 = "/dev/comedi0";

// The block kinds that share the registry. Tests are written in terms of these and reach the
// functions through info().
enum class Kind { AI, AO, DI, DO, ENC };

// What a test needs to drive any kind through the same code.
struct KindInfo {
  const char* name;
  void (*block)(int, python_block*);
  unsigned subdevice;  // on the full board
  // Points to the use counts of this kind, one per device number. Kinds that share a count carry
  // the same pointer, and the life cycle test compares these pointers to work out its expected
  // numbers.
  int* in_use;
};

// Digital input and output return the same array, ComediDev_DIOInUse, although they have separate
// block functions and subdevices. The two therefore count as one kind when it comes to unlocking.
KindInfo info(Kind k) {
  switch (k) {
    case Kind::AI:
      return {"AI", comedi_analog_input, board::AI, ComediDev_AIInUse};
    case Kind::AO:
      return {"AO", comedi_analog_output, board::AO, ComediDev_AOInUse};
    case Kind::DI:
      return {"DI", comedi_digital_input, board::DI, ComediDev_DIOInUse};
    case Kind::DO:
      return {"DO", comedi_digital_output, board::DO, ComediDev_DIOInUse};
    case Kind::ENC:
      return {"ENC", comedi_encoder, board::COUNTER, ComediDev_CNTInUse};
  }
  return {};
}

// A block of the given kind on channel 1 of `path`.
std::unique_ptr<BlockUnderTest> make_block(Kind k, const std::string& path) {
  // Kinds that read the board (AI, DI, ENC) get one output slot, and kinds that drive it (AO, DO)
  // get one input. The first integer parameter is the channel; the analog kinds take two more,
  // both 0 here.
  switch (k) {
    case Kind::AI:
      return std::make_unique<BlockUnderTest>(std::vector<double>{}, std::vector<double>{0.0},
                                              std::vector<double>{}, std::vector<int>{1, 0, 0},
                                              path);
    case Kind::AO:
      return std::make_unique<BlockUnderTest>(std::vector<double>{0.0}, std::vector<double>{},
                                              std::vector<double>{}, std::vector<int>{1, 0, 0},
                                              path);
    case Kind::DI:
      return std::make_unique<BlockUnderTest>(std::vector<double>{}, std::vector<double>{0.0},
                                              std::vector<double>{}, std::vector<int>{1}, path);
    case Kind::DO:
      return std::make_unique<BlockUnderTest>(std::vector<double>{0.0}, std::vector<double>{},
                                              std::vector<double>{0.5}, std::vector<int>{1}, path);
    case Kind::ENC:
      return std::make_unique<BlockUnderTest>(std::vector<double>{}, std::vector<double>{0.0},
                                              std::vector<double>{}, std::vector<int>{1}, path);
  }
  return nullptr;
}

// Moves on by one character after each hit, so overlapping matches count too: "aa" occurs twice in
// "aaa". The life cycle test uses it to show that the opening message is printed exactly once.
size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One order of starting and ending a set of blocks on the same board. The entries of releases run
// parallel to end_order, so the two lists must have the same length.
struct LifeCycleCase {
  const char* name;
  std::vector<Kind> init_order;    // block i is the i-th of this list
  std::vector<int> end_order;      // indices into init_order
  std::vector<std::string> locks;  // comedi_lock calls of the whole init pass
  // comedi_unlock / comedi_close calls made by each end, in end order
  std::vector<std::vector<std::string>> releases;
};

void PrintTo(const LifeCycleCase& c, std::ostream* os) { *os << c.name; }

class RegistryLifeCycle : public ComediTest, public ::testing::WithParamInterface<LifeCycleCase> {};

// Starts all blocks, checks the counts, then ends them one at a time and checks after each end
// what was given back. The registry state lives outside the blocks, so the order of these steps is
// what is being tested.
TEST_P(RegistryLifeCycle, FirstBlockOpensAndLocksLastOfEachKindUnlocksLastOfAllCloses) {
  const auto& c = GetParam();
  comedi_sim::install(kBoard0, comedi_test::full_board());
  std::vector<std::unique_ptr<BlockUnderTest>> blocks;
  for (Kind k : c.init_order) blocks.push_back(make_block(k, kBoard0));

  CapturedOutput init_output;
  for (size_t i = 0; i < blocks.size(); ++i)
    info(c.init_order[i]).block(FLAG_INIT, blocks[i]->record());
  const std::string opened = init_output.out();
  // However many blocks start, the board is opened and announced once, by the first of them.
  EXPECT_EQ(occurrences(opened, "COMEDI /dev/comedi0 (sim_ni_6221) opened.\n\n"), 1u) << opened;
  EXPECT_EQ(comedi_sim::calls_of("comedi_open"),
            std::vector<std::string>{"comedi_open(\"/dev/comedi0\")"});
  EXPECT_EQ(comedi_sim::calls_of("comedi_lock"), c.locks);
  EXPECT_EQ(ComediDev_InUse[0], static_cast<int>(blocks.size()));
  // Works out the expected count by comparing array pointers. With DI, AI, DO and ENC the digital
  // count is 2, as seen from both DI and DO, while AI and ENC have 1 each and the total above is
  // 4.
  for (Kind k : c.init_order) {
    int expected = 0;
    for (Kind other : c.init_order) expected += info(other).in_use == info(k).in_use ? 1 : 0;
    EXPECT_EQ(info(k).in_use[0], expected) << info(k).name;
  }
  EXPECT_NE(ComediDev[0], nullptr);

  for (size_t step = 0; step < c.end_order.size(); ++step) {
    const int i = c.end_order[step];
    // Cleared before each end, so that the calls found afterwards belong to this one block.
    comedi_sim::forget_calls();
    CapturedOutput end_output;
    info(c.init_order[i]).block(FLAG_END, blocks[i]->record());
    const bool last = step + 1 == c.end_order.size();
    EXPECT_EQ(comedi_test::release_calls(comedi_sim::calls()), c.releases[step])
        << "end of block " << i << " (" << info(c.init_order[i]).name << ")";
    EXPECT_EQ(end_output.out(), last ? "\nCOMEDI /dev/comedi0 closed.\n\n" : "");
    // The handle must stay in the registry until the last block has ended, since the remaining
    // blocks still use it, and must be gone right after that.
    EXPECT_EQ(ComediDev[0] == nullptr, last);
    EXPECT_EQ(blocks[i]->record()->ptrPar, nullptr);
  }
  EXPECT_EQ(ComediDev_InUse[0], 0);
  EXPECT_EQ(comedi_sim::open_handles(kBoard0), 0);
  for (unsigned s = 0; s < comedi_test::full_board().subdevices.size(); ++s)
    EXPECT_EQ(comedi_sim::subdevice(kBoard0, s).lock_owner, 0) << "subdevice " << s;
  // Catches calls on a closed handle or on a missing subdevice, which could otherwise pass
  // unnoticed as failed calls.
  EXPECT_EQ(comedi_sim::misuses(), std::vector<std::string>{});
}

// A start pass locks one subdevice, that of the block which opens the board. An unlock is expected
// from the last block of every kind, including kinds that took no lock. With DI, AI, DO, ENC
// ending as DO, DI, ENC, AI, the first end releases nothing because DI still holds the digital
// count, and DI then unlocks subdevice 4.
INSTANTIATE_TEST_SUITE_P(
    Boards, RegistryLifeCycle,
    ::testing::Values(
        LifeCycleCase{"TwoInputs",
                      {Kind::AI, Kind::AI},
                      {0, 1},
                      {"comedi_lock(h1, 0)"},
                      {{}, {"comedi_unlock(h1, 0)", "comedi_close(h1)"}}},
        LifeCycleCase{"InputThenOutputEndingInInitOrder",
                      {Kind::AI, Kind::AO},
                      {0, 1},
                      {"comedi_lock(h1, 0)"},
                      {{"comedi_unlock(h1, 0)"}, {"comedi_unlock(h1, 1)", "comedi_close(h1)"}}},
        LifeCycleCase{"OutputFirstEndingLast",
                      {Kind::AO, Kind::AI},
                      {1, 0},
                      {"comedi_lock(h1, 1)"},
                      {{"comedi_unlock(h1, 0)"}, {"comedi_unlock(h1, 1)", "comedi_close(h1)"}}},
        LifeCycleCase{"DigitalKindsShareOneCount",
                      {Kind::DI, Kind::AI, Kind::DO, Kind::ENC},
                      {2, 0, 3, 1},
                      {"comedi_lock(h1, 4)"},
                      {{},
                       {"comedi_unlock(h1, 4)"},
                       {"comedi_unlock(h1, 3)"},
                       {"comedi_unlock(h1, 0)", "comedi_close(h1)"}}},
        LifeCycleCase{"EncoderOpensForEveryKind",
                      {Kind::ENC, Kind::DO, Kind::AO, Kind::AI, Kind::DI},
                      {0, 1, 2, 3, 4},
                      {"comedi_lock(h1, 3)"},
                      {{"comedi_unlock(h1, 3)"},
                       {},
                       {"comedi_unlock(h1, 1)"},
                       {"comedi_unlock(h1, 0)"},
                       {"comedi_unlock(h1, 4)", "comedi_close(h1)"}}}),
    [](const auto& p) { return std::string(p.param.name); });

// Uses two boards at once to show that counts, handles and closing are kept apart by device
// number.
TEST_F(ComediTest, EachBoardHasItsOwnRegistryEntry) {
  comedi_sim::install("/dev/comedi0", comedi_test::full_board());
  comedi_sim::install("/dev/comedi3", comedi_test::full_board());
  // Only the digit at position 11 names the device: /dev/comedi37 is device 3.
  auto on0 = make_block(Kind::AI, "/dev/comedi0");
  auto on3 = make_block(Kind::AI, "/dev/comedi3");
  // No board is installed at /dev/comedi37. The block can start because entry 3 is already open,
  // and it joins the handle of /dev/comedi3.
  auto also3 = make_block(Kind::AO, "/dev/comedi37");
  CapturedOutput quiet;
  comedi_analog_input(FLAG_INIT, on0->record());
  comedi_analog_input(FLAG_INIT, on3->record());
  comedi_analog_output(FLAG_INIT, also3->record());
  EXPECT_EQ(
      comedi_sim::calls_of("comedi_open"),
      (std::vector<std::string>{"comedi_open(\"/dev/comedi0\")", "comedi_open(\"/dev/comedi3\")"}));
  EXPECT_EQ(ComediDev_InUse[0], 1);
  EXPECT_EQ(ComediDev_InUse[3], 2);
  EXPECT_EQ(ComediDev_AOInUse[3], 1);
  EXPECT_NE(ComediDev[0], ComediDev[3]);

  // Ends both users of device 3 while device 0 stays in use. The second end closes h2, and the
  // handle of device 0 must remain open.
  comedi_sim::forget_calls();
  comedi_analog_input(FLAG_END, on3->record());
  comedi_analog_output(FLAG_END, also3->record());
  EXPECT_EQ(comedi_test::release_calls(comedi_sim::calls()),
            (std::vector<std::string>{"comedi_unlock(h2, 0)", "comedi_unlock(h2, 1)",
                                      "comedi_close(h2)"}));
  EXPECT_EQ(comedi_sim::open_handles("/dev/comedi0"), 1);
  comedi_analog_input(FLAG_END, on0->record());
  EXPECT_EQ(comedi_sim::open_handles("/dev/comedi0"), 0);
}

// The board path follows the "$NAME" rule of every device path: a built
// program can be pointed at another board without a rebuild.
TEST_F(ComediTest, APathOfTheFormDollarNameIsTakenFromTheEnvironment) {
  // Device 4 rather than 0, so that the count in entry 4 proves the number was taken from the
  // resolved path.
  comedi_sim::install("/dev/comedi4", comedi_test::full_board());
  setenv("ORVEL_TEST_COMEDI_BOARD", "/dev/comedi4", 1);
  auto b = make_block(Kind::AI, "$ORVEL_TEST_COMEDI_BOARD");
  CapturedOutput out;
  comedi_analog_input(FLAG_INIT, b->record());
  EXPECT_EQ(comedi_sim::calls_of("comedi_open"),
            std::vector<std::string>{"comedi_open(\"/dev/comedi4\")"});
  EXPECT_EQ(ComediDev_InUse[4], 1);
  comedi_analog_input(FLAG_END, b->record());
  EXPECT_EQ(ComediDev_InUse[4], 0);
  EXPECT_EQ(comedi_sim::open_handles("/dev/comedi4"), 0);
  unsetenv("ORVEL_TEST_COMEDI_BOARD");
}

// A path without a digit at position 11, together with the kind of block that is given it.
struct BadPathCase {
  const char* name;
  Kind kind;
  std::string path;
};
void PrintTo(const BadPathCase& c, std::ostream* os) { *os << c.name; }

class BadDevicePath : public ComediTest, public ::testing::WithParamInterface<BadPathCase> {};

// Each kind is tried with a bad path, as each has its own init. The check has to come before
// anything is opened or counted, and it ends the process, hence the child.
TEST_P(BadDevicePath, EndsInitBeforeTouchingRegistryOrBoard) {
  const auto& c = GetParam();
  // A board is installed even at the bad path, so a missing board cannot be the reason for the
  // failure.
  comedi_sim::install(c.path, comedi_test::full_board());
  auto b = make_block(c.kind, c.path);
  auto r = comedi_test::run_in_child([&] { info(c.kind).block(FLAG_INIT, b->record()); });
  EXPECT_EQ(r.exit_status, 255);
  EXPECT_EQ(r.out, "Comedi device " + c.path + " is not of the form /dev/comediN\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.calls, std::vector<std::string>{});
}

// "/dev/comedi" is 11 characters long and ends where the digit should be, "/dev/ttyS0" is shorter
// still, and 'A' and '-' are characters at that position but not digits.
INSTANTIATE_TEST_SUITE_P(
    Paths, BadDevicePath,
    ::testing::Values(BadPathCase{"EmptyAnalogInput", Kind::AI, ""},
                      BadPathCase{"NoDigitAnalogOutput", Kind::AO, "/dev/comedi"},
                      BadPathCase{"LetterDigitalInput", Kind::DI, "/dev/comediA"},
                      BadPathCase{"MinusDigitalOutput", Kind::DO, "/dev/comedi-1"},
                      BadPathCase{"ShortEncoder", Kind::ENC, "/dev/ttyS0"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

// Every device family's failed start, through the main program: the
// family's own message on its stream (and the line naming the block that
// this library adds), the family's status, no period, and the recorder
// initialised before the device block ended, so its file is complete.
#include <gtest/gtest.h>

#include <string>

#include "subprocess.hpp"
#include "temp_working_dir.hpp"

namespace {

struct FamilyCase {
  const char* family;
  int status;
  std::string out;  // standard output starts with it
  std::string err;  // standard error holds it
};
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.family; }
class DeviceFailure : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(DeviceFailure, EndsTheRunThroughTheStopPathWithTheFamilysStatus) {
  const FamilyCase& c = GetParam();
  orvel_test::TempWorkingDir dir;
  orvel_test::RunOptions o;
  o.env = {std::string("DEVICE_FAMILY=") + c.family};
  o.working_dir = dir.path().string();
  const auto r = orvel_test::run_program({DEVICE_FAILURE_PATH, "-f", "1"}, o);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, c.status) << r.out << r.err;
  EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
  EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  EXPECT_EQ(orvel_test::read_file(dir.path() / "device_rec.csv"), "time,u1\n");
}
INSTANTIATE_TEST_SUITE_P(
    Families, DeviceFailure,
    ::testing::Values(
        FamilyCase{"serial", 1, "",
                   " Error opening USB\nserialIn: cannot open /nonexistent/ttyUSB0: No such file or "
                   "directory\n"},
        FamilyCase{"ar2ino", 1, "",
                   " Error opening USB\nar2inoSetup: cannot open /nonexistent/ttyACM0: No such file "
                   "or directory\n"},
        FamilyCase{"shmem", 1, "shared memory open failed\n/no/such/dir: ", ""},
        FamilyCase{"can", 1, "", "canOpenTH: cannot open CAN device \"/nonexistent/can0\""},
        FamilyCase{"comedi", 255, "Comedi open failed\n/dev/comedi9: ", ""},
        FamilyCase{"tcp", 1, "client: connect to \"127.0.0.1\" failure: 111\n", ""},
        FamilyCase{"udp", 1, "",
                   "UDPsocketRx: cannot bind to 192.0.2.1:0: Cannot assign requested address\n"},
        FamilyCase{"fmu", 1, "error: could not unpack /nonexistent/unit.fmu", ""},
        FamilyCase{"recording", 1, "",
                   "toFile: cannot create \"no_such_dir/rec.csv\": No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.family); });

}  // namespace

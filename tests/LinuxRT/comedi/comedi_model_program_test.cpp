// A model program with a Comedi block links the real comedilib and talks to
// the real device files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "subprocess.hpp"

namespace {

TEST(ComediModelProgram, LinksTheRealComedilib) {
  if (std::string(READELF_PATH).empty()) GTEST_SKIP() << "the toolchain has no readelf";
  auto r = orvel_test::run_program({READELF_PATH, "-d", COMEDI_MODEL_PATH});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("libcomedi"), std::string::npos) << r.out;
}

TEST(ComediModelProgram, EndsWithTheOpenFailureWhenTheBoardIsMissing) {
  struct stat st {};
  if (stat("/dev/comedi9", &st) == 0) GTEST_SKIP() << "this machine has a /dev/comedi9";
  auto r = orvel_test::run_program({COMEDI_MODEL_PATH, "-f", "0.001"});
  EXPECT_EQ(r.exit_status, 255);
  // The fixed line, then the path and the reason.
  EXPECT_EQ(r.out.rfind("Comedi open failed\n/dev/comedi9: ", 0), 0u) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
}

}  // namespace

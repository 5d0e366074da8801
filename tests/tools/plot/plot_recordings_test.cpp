// The plot tool run as a user runs it, on small recordings.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_working_dir.hpp"
#include "subprocess.hpp"

namespace {

namespace fs = std::filesystem;
using orvel_test::run_program;

// A default PngSize of 0 by 0 stands for "not a PNG", so a missing or damaged image fails the size
// expectations instead of passing unseen.
struct PngSize {
  std::uint32_t width = 0, height = 0;
};

// Width and height from the IHDR chunk, after checking the PNG signature.
PngSize png_size(const fs::path& p) {
  // 24 bytes cover the signature (8), the chunk length (4), the type "IHDR" at 12, the width at 16
  // and the height at 20. The length check comes first, so nothing below reads past the end.
  const std::string bytes = orvel_test::read_file(p);
  const std::string signature = "\x89PNG\r\n\x1a\n";
  if (bytes.size() < 24 || bytes.compare(0, 8, signature) != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return {};
  // PNG stores its integers high byte first: 00 00 03 E8 gives 3 * 256 + 232 = 1000. Without the
  // cast to unsigned char, a byte such as E8 could be sign-extended where char is signed and
  // overwrite the higher bits.
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

// The temporary stream is closed at the end of the statement, so the whole text is on disk before
// the tool starts. Names are relative, which is why each test sets up its TempWorkingDir before it
// writes.
void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Takes the arguments by value because the interpreter and the script path are put in front of
// them. PLOT_TOOL has to be defined by the build.
orvel_test::ProgramResult plot(std::vector<std::string> args) {
  args.insert(args.begin(), {"/usr/bin/python3", PLOT_TOOL});
  return run_program(args);
}

TEST(PlotRecordings, OneImagePerRecordSizedByItsPanels) {
  orvel_test::TempWorkingDir dir;
  write("plot1.csv", "time,u1,u2\n0,0,0\n0.0002,0.1220703125,0\n0.0004,0.1220703125,0.001953125\n");
  write("plot2.csv", "time,u1,u2,u3\n0,0.5,0.5,0.5\n0.0002,0.43,0.56,0.5\n");
  // The nan in the middle row must not make the tool reject the record: the run still has to exit
  // with 0 and draw custom.png.
  write("custom.csv", "time,u1\n0,1\n1,nan\n2,3\n");
  // Nothing here creates the images directory, so the tool has to. The paths it prints are
  // absolute and in the order of the arguments.
  const auto r = plot({"-o", "images", "plot1.csv", "plot2.csv", "custom.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, (dir.path() / "images/plot1.png").string() + "\n" +
                       (dir.path() / "images/plot2.png").string() + "\n" +
                       (dir.path() / "images/custom.png").string() + "\n");
  // plot1 has two panels (reference, speed), the others one
  EXPECT_EQ(png_size("images/plot1.png").width, 1000u);
  // The heights checked in these tests fit 300 pixels plus 250 for each panel: 550 for one, 800
  // for two, 1050 for three.
  EXPECT_EQ(png_size("images/plot1.png").height, 800u);
  EXPECT_EQ(png_size("images/plot2.png").height, 550u);
  EXPECT_EQ(png_size("images/custom.png").height, 550u);
}

TEST(PlotRecordings, ImagesGoNextToTheRecordsByDefault) {
  orvel_test::TempWorkingDir dir;
  fs::create_directory("run");
  write("run/plot3.csv", "time,u1\n0,0\n0.0002,0.12\n");
  const auto r = plot({"run/plot3.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(png_size("run/plot3.png").width, 1000u);
}

// The timing file of a -R run is plotted against its period column; a first
// column of another name is still refused.
TEST(PlotRecordings, TimingFilesOfRealTimeRunsArePlottedByPeriod) {
  orvel_test::TempWorkingDir dir;
  write("timing.csv", "period,latency_us,compute_us\n0,12.679,3.757\n1,7.855,0.481\n");
  write("other.csv", "step,u1\n0,1\n");
  // One refused file is enough for exit status 1, yet the accepted file must still produce its
  // image.
  const auto r = plot({"timing.csv", "other.csv"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(png_size("timing.png").height, 550u);
  EXPECT_NE(r.err.find("other.csv: the first column must be time"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("other.png"));
}

TEST(PlotRecordings, BrokenRecordsAreReportedAndTheOthersStillPlotted) {
  orvel_test::TempWorkingDir dir;
  write("short_row.csv", "time,u1,u2\n0,1,2\n0.0002,1\n");
  write("empty.csv", "");
  write("good.csv", "time,u1\n0,1\n");
  // The good record comes last on purpose of the check: its image can exist only if the three
  // failures before it did not end the run.
  const auto r = plot({"short_row.csv", "empty.csv", "missing.csv", "good.csv"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("short_row.csv: line 3 has 2 fields, the header 3"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("empty.csv: empty file"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("missing.csv"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists("short_row.png"));
  EXPECT_EQ(png_size("good.png").width, 1000u);
}

// Any recording: columns named by its header, grouped on axes by range
// (within a factor of 10), every line drawn as steps over the rows kept.
TEST(PlotRecordings, HeaderNamesAndSeparateAxesForDifferentRanges) {
  orvel_test::TempWorkingDir dir;
  // The largest values are 3, 2000, 0.003 and 5. Torque is the last column but joins speed in
  // panel 1, since 5 / 3 is well within a factor of 10, so grouping must not depend on columns
  // being neighbours.
  write("drive.csv",
        "time,speed,current,leak,torque\n"
        "0,0,1000,0.001,0\n0.5,1,2000,0.002,5\n1,2,1500,0,4\n1.5,3,0,0.003,1\n");
  const auto r = plot({"--describe", "drive.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  // speed (3) and torque (5) share an axis; current (2000) and leak (0.003) do not.
  EXPECT_EQ(r.out, (dir.path() / "drive.png").string() + "\n"
                   "  panel 1: speed, torque\n"
                   "    speed: steps-post, 4 samples, 0.0 s to 1.5 s\n"
                   "    torque: steps-post, 4 samples, 0.0 s to 1.5 s\n"
                   "  panel 2: current\n"
                   "    current: steps-post, 4 samples, 0.0 s to 1.5 s\n"
                   "  panel 3: leak\n"
                   "    leak: steps-post, 4 samples, 0.0 s to 1.5 s\n");
  EXPECT_EQ(png_size("drive.png").height, 1050u);  // three panels
}

TEST(PlotRecordings, TimeWindowKeepsTheRowsInsideIt) {
  orvel_test::TempWorkingDir dir;
  write("w.csv", "time,u1\n0,1\n0.25,2\n0.5,3\n0.75,4\n1,5\n");
  // Both bounds are inclusive: 0.25, 0.5 and 0.75 remain, hence 3 samples. These times are exact
  // in binary, so the comparison at the edges does not depend on rounding.
  auto r = plot({"--describe", "--from", "0.25", "--to", "0.75", "w.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("    u1: steps-post, 3 samples, 0.25 s to 0.75 s\n"), std::string::npos) << r.out;
  r = plot({"--describe", "--from", "0.6", "w.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("    u1: steps-post, 2 samples, 0.75 s to 1.0 s\n"), std::string::npos) << r.out;
  r = plot({"--describe", "--from", "2", "w.csv"});  // nothing left: an empty image, said so
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.out.find("    u1: steps-post, 0 samples\n"), std::string::npos) << r.out;
  // A contradictory window is an error in the command line and gives status 2, where a record that
  // cannot be plotted gives 1.
  r = plot({"--from", "1", "--to", "0.5", "w.csv"});
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_NE(r.err.find("--to 0.5 is before --from 1.0"), std::string::npos) << r.err;
}

TEST(PlotRecordings, ShippedRecordsKeepTheirTitlesAndUnits) {
  orvel_test::TempWorkingDir dir;
  // The header says only u1, u2 and u3, yet the output must say leg a, b and c. In the window test
  // above, u1 of w.csv keeps its header name, so the special titles must not reach other
  // recordings.
  write("plot2.csv", "time,u1,u2,u3\n0,0.5,0.5,0.5\n0.0002,0.43,0.56,0.5\n");
  const auto r = plot({"--describe", "plot2.csv"});
  ASSERT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, (dir.path() / "plot2.png").string() + "\n"
                   "  panel 1: duty ratio [0..1]\n"
                   "    leg a: steps-post, 2 samples, 0.0 s to 0.0002 s\n"
                   "    leg b: steps-post, 2 samples, 0.0 s to 0.0002 s\n"
                   "    leg c: steps-post, 2 samples, 0.0 s to 0.0002 s\n");
}

}  // namespace

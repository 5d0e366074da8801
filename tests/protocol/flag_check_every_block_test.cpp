// FLAG_CHECK sent to every dispatcher of blocks.h, each in a child process of
// its own: the check changes nothing in the record, opens no descriptor,
// starts no thread, writes no file and prints nothing, makes no stop request
// (a refusal comes back as text) and returns. A dispatcher that took the flag
// for another phase (an `else` that ends, an init run on any flag) shows
// here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "block_under_test.hpp"
#include "dispatcher_table.hpp"
#include "fake_services.hpp"
#include "temp_working_dir.hpp"
#include "thread_count.hpp"

namespace {

using orvel_test::BlockUnderTest;

int open_descriptors() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// The record shapes a check may meet: no ports nor parameters, and one
// input, one output, a few zero parameters and an empty text.
struct Shape {
  const char* name;
  std::vector<double> inputs, outputs, real_par;
  std::vector<int> int_par;
};
const Shape kShapes[] = {{"empty", {}, {}, {}, {}},
                         {"one_port_each", {0.0}, {0.0}, {0.0, 0.0}, {0, 0}}};

// Runs in the child: "" when the check kept every rule, else what it broke.
std::string check_in_child(orvel_dispatcher* dispatch, const Shape& shape) {
  orvel_test::TempWorkingDir dir;
  BlockUnderTest b(shape.inputs, shape.outputs, shape.real_par, shape.int_par, "");
  const auto before = b.state();
  std::FILE* printed = std::tmpfile();
  if (printed == nullptr) return "no temporary file";
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = dup(1), err = dup(2);
  const int threads = orvel_test::threads_of_this_process();
  const int descriptors = open_descriptors();
  dup2(fileno(printed), 1);
  dup2(fileno(printed), 2);

  orvel_check_block(dispatch, b.record());

  std::fflush(stdout);
  std::fflush(stderr);
  const int descriptors_after = open_descriptors();
  const int threads_after = orvel_test::threads_of_this_process();
  dup2(out, 1);
  dup2(err, 2);
  close(out);
  close(err);
  std::string broken;
  if (!(b.state() == before)) broken += "changed the record, ";
  if (b.record()->ptrPar != nullptr) broken += "made state behind ptrPar, ";
  if (descriptors_after != descriptors) broken += "opened a descriptor, ";
  if (threads_after != threads) broken += "started a thread, ";
  if (orvel_test::stop_requests() != 0) broken += "requested a stop, ";
  if (std::ftell(printed) != 0) broken += "printed, ";
  if (!std::filesystem::is_empty(dir.path())) broken += "wrote a file, ";
  std::fclose(printed);
  return broken;
}

class FlagCheck : public ::testing::TestWithParam<int> {};

TEST_P(FlagCheck, ChangesNothingAndOpensNothing) {
  const orvel::protocol::DispatcherEntry& entry = orvel::protocol::kDispatchers[GetParam()];
  ASSERT_NE(entry.dispatcher, nullptr) << entry.name << " is not linked in";
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(report[0]);
      const std::string broken = check_in_child(entry.dispatcher, shape);
      if (write(report[1], broken.data(), broken.size()) < 0) _exit(2);
      _exit(0);
    }
    close(report[1]);
    std::string broken;
    char chunk[256];
    for (ssize_t n; (n = read(report[0], chunk, sizeof chunk)) > 0;) broken.append(chunk, n);
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << entry.name << " did not return from FLAG_CHECK (status " << status << ")";
    EXPECT_EQ(broken, "") << entry.name;
  }
}
INSTANTIATE_TEST_SUITE_P(EveryDispatcher, FlagCheck,
                         ::testing::Range(0, orvel::protocol::kDispatcherCount),
                         [](const auto& info) {
                           return std::string(orvel::protocol::kDispatchers[info.param].name);
                         });

}  // namespace

// The one implementation of the host services: the stop request's contract
// (first wins, message copied, safe from any thread, the host's hook called
// once) and refusals that name the block instance from the model table.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "block_under_test.hpp"
#include "blocks.h"
#include "fake_services.hpp"
#include "orvel_host.h"

namespace {

using orvel_test::BlockUnderTest;

struct HookCalls {
  std::atomic<int> calls{0};
  int status = 0;
  std::string message;
};
void record_hook(void* context, int status, const char* message) {
  auto* h = static_cast<HookCalls*>(context);
  if (h->calls.fetch_add(1) == 0) {
    h->status = status;
    h->message = message != nullptr ? message : "(null)";
  }
}

class HostServices : public ::testing::Test {
 protected:
  void SetUp() override { orvel_host_clear_stop(); }
  void TearDown() override {
    orvel_host_set_stop_hook(nullptr, nullptr);
    orvel_host_clear_stop();
    orvel_test::set_model_table(nullptr);
  }
};

TEST_F(HostServices, TheFirstRequestWinsAndItsMessageIsCopied) {
  HookCalls hook;
  orvel_host_set_stop_hook(record_hook, &hook);
  EXPECT_EQ(orvel_stop_requested(), 0);
  char text[32];
  std::strcpy(text, "drive: bus lost");
  orvel_stop_run(3, text);
  std::memset(text, 'x', sizeof text - 1);  // the caller's text is gone
  orvel_stop_run(7, "second");
  EXPECT_NE(orvel_stop_requested(), 0);
  EXPECT_EQ(orvel_host_stop_status(), 3);
  EXPECT_STREQ(orvel_host_stop_message(), "drive: bus lost");
  EXPECT_EQ(orvel_host_stop_request_count(), 2);
  EXPECT_EQ(hook.calls.load(), 1);
  EXPECT_EQ(hook.status, 3);
  EXPECT_EQ(hook.message, "drive: bus lost");
}

TEST_F(HostServices, AMessageIsCutAt1023CharactersAndNullMeansNone) {
  const std::string longer(2000, 'm');
  orvel_stop_run(1, longer.c_str());
  EXPECT_EQ(std::string(orvel_host_stop_message()), longer.substr(0, 1023));
  orvel_host_clear_stop();
  orvel_stop_run(2, nullptr);
  EXPECT_EQ(orvel_host_stop_message(), nullptr);
  EXPECT_EQ(orvel_host_stop_status(), 2);
}

TEST_F(HostServices, ASignalStopsWithoutARequest) {
  orvel_host_note_stop_signal();
  EXPECT_NE(orvel_stop_requested(), 0);
  EXPECT_EQ(orvel_host_stop_published(), 0);  // the init pass goes on, the loop ends
  EXPECT_EQ(orvel_host_stop_status(), 0);
  orvel_host_clear_stop();
  EXPECT_EQ(orvel_stop_requested(), 0);
}

// Requests from many threads at once: exactly one wins, and the status and
// message published are that one's, never a mix of two.
TEST_F(HostServices, ConcurrentRequestsPublishExactlyOneWholeRequest) {
  for (int round = 0; round < 50; ++round) {
    orvel_host_clear_stop();
    HookCalls hook;
    orvel_host_set_stop_hook(record_hook, &hook);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 1; t <= 8; ++t)
      threads.emplace_back([t, &go] {
        const std::string text = "thread " + std::to_string(t) + std::string(200, 'a' + t);
        while (!go.load()) std::this_thread::yield();
        orvel_stop_run(t, text.c_str());
      });
    go.store(true);
    for (auto& th : threads) th.join();
    const int status = orvel_host_stop_status();
    ASSERT_GE(status, 1);
    ASSERT_LE(status, 8);
    EXPECT_EQ(std::string(orvel_host_stop_message()),
              "thread " + std::to_string(status) + std::string(200, 'a' + status));
    EXPECT_EQ(orvel_host_stop_request_count(), 8);
    EXPECT_EQ(hook.calls.load(), 1);
    EXPECT_EQ(hook.status, status);
  }
}

TEST_F(HostServices, TheHostSetsTimePeriodPriorityAndTable) {
  orvel_host_set_run_time(1.25);
  orvel_host_set_sampling_period(0.001);
  orvel_host_set_priority_for_com(42);
  const orvel_model_table table{"m", 0.001, 0, nullptr, 0, nullptr, 0, nullptr};
  orvel_host_set_model_table(&table);
  EXPECT_EQ(get_run_time(), 1.25);
  EXPECT_EQ(get_Tsamp(), 0.001);
  EXPECT_EQ(get_priority_for_com(), 42);
  EXPECT_EQ(orvel_get_model_table(), &table);
  orvel_host_set_sampling_period(0.0002);
  orvel_host_set_priority_for_com(0);
}

// Two controllers of one type in a model: each refusal says which one, by
// its name in the model table; a record in no table is named by its type.
TEST_F(HostServices, RefusalsNameTheBlockInstance) {
  orvel_test::set_Tsamp(1e-3);
  // Kp Ki Kd Tf lower upper Kb I0; anti-windup 0
  BlockUnderTest pid_d({0.0}, {0.0}, {1, 2, 0, 0, -10, 10, 0, 0}, {0});
  BlockUnderTest pid_q({0.0}, {0.0}, {1, 2, 0, -1, -10, 10, 0, 0}, {0});
  BlockUnderTest loose({0.0}, {0.0}, {1, 2, 0, -1, -10, 10, 0, 0}, {0});
  const orvel_block_info blocks[] = {
      {"pid_d", "pid_controller", pid_d.record(), nullptr, 0, nullptr, 0, "", nullptr, nullptr, 0, 0},
      {"pid_q", "pid_controller", pid_q.record(), nullptr, 0, nullptr, 0, "", nullptr, nullptr, 0, 0}};
  const orvel_model_table table{"two_pids", 1e-3, 2, blocks, 0, nullptr, 0, nullptr};
  orvel_test::set_model_table(&table);

  pid_controller(FLAG_INIT, pid_d.record());
  EXPECT_EQ(orvel_test::stop_requests(), 0) << orvel_test::stop_message();
  pid_controller(FLAG_INIT, pid_q.record());
  EXPECT_EQ(orvel_test::stop_status(), 1);
  EXPECT_EQ(orvel_test::stop_message(),
            "pid_q (pid_controller): Tf: must be finite and not negative, is -1");
  // The check asked by -P, the monitor or the generator words it the same way.
  const char* reason = orvel_check_block(pid_controller, pid_q.record());
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "pid_q (pid_controller): Tf: must be finite and not negative, is -1");
  reason = orvel_check_block(pid_controller, loose.record());
  ASSERT_NE(reason, nullptr);
  EXPECT_STREQ(reason, "pid_controller: Tf: must be finite and not negative, is -1");
  pid_controller(FLAG_END, pid_d.record());
  pid_controller(FLAG_END, pid_q.record());
}

}  // namespace

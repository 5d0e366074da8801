// The monitor's server against hostile and careless clients, through real
// loopback sockets: frames that break RFC 6455, a header that announces a
// gigabyte (resident size measured), more pages than the server holds, a
// Host of another site, and pages still connected when the run ends.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monitor_test_client.hpp"
#include "subprocess.hpp"

namespace {

using namespace orvel_monitor_test;

const std::vector<std::string> kPaced = {"MONITOR_MODEL_PACE_US=200"};

std::string self_origin(const MonitoredProgram& p) { return "http://127.0.0.1:" + std::to_string(p.port()); }

// An endless run, ended by the test with Ctrl-C.
struct EndlessRun {
  explicit EndlessRun(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-m", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    program = std::make_unique<MonitoredProgram>(args, dir.path, kPaced);
  }
  int end() {
    program->interrupt();
    return program->wait();
  }
  TempDir dir;
  std::unique_ptr<MonitoredProgram> program;
};

// Three connections that each send only the header of a 1 GB text frame,
// against a real-time run that locks all its memory: each is closed with
// 1009 before anything of the payload is stored, and the resident size does
// not move by more than noise.
TEST(MonitorServer, AGigabyteHeaderIsClosedWithoutTakingMemory) {
  EndlessRun run({"-R", "-M"});
  MonitoredProgram& p = *run.program;
  ASSERT_FALSE(p.url().empty()) << p.err();
  {
    RawClient warm(p.port());  // the server's own first-use allocations
    ASSERT_TRUE(warm.open_websocket(p.token()));
    ASSERT_NE(warm.next_text(), "");
  }
  const long before = p.resident_kib();
  ASSERT_GT(before, 0);
  const std::string gigabyte_header = {'\x81', '\xff', 0, 0, 0, 0, 0x40, 0, 0, 0, 1, 2, 3, 4};
  for (int i = 0; i < 3; ++i) {
    RawClient c(p.port());
    ASSERT_TRUE(c.open_websocket(p.token()));
    ASSERT_TRUE(c.send_raw(gigabyte_header));
    EXPECT_EQ(c.close_code(), 1009) << "attack " << i;
    EXPECT_TRUE(c.ended_by_server()) << "attack " << i;
  }
  const long after = p.resident_kib();
  EXPECT_LT(after - before, 16 * 1024) << "resident " << before << " KiB, then " << after << " KiB";
  EXPECT_EQ(run.end(), 0) << p.err();
}

// A page that goes on sending the announced payload is cut off at the
// header: far less than the payload gets through before the server closes.
TEST(MonitorServer, APayloadAboveTheCapIsNotRead) {
  EndlessRun run({"-M"});
  MonitoredProgram& p = *run.program;
  ASSERT_FALSE(p.url().empty()) << p.err();
  RawClient c(p.port());
  ASSERT_TRUE(c.open_websocket(p.token()));
  const std::string big(64 * 1024 * 1024, 'x');
  const std::string header = {'\x81', '\xff', 0, 0, 0, 0, 0x04, 0, 0, 0, 1, 2, 3, 4};  // 64 MiB
  ASSERT_TRUE(c.send_raw(header));
  EXPECT_EQ(c.close_code(), 1009);
  // The server shut its side: the rest of the payload cannot all be written.
  EXPECT_FALSE(c.send_raw(big));
  EXPECT_EQ(run.end(), 0) << p.err();
}

struct Misbehaviour {
  const char* what;
  std::string bytes;
  int close_code;
};
// One program for the whole table.
class ProtocolViolation : public ::testing::TestWithParam<Misbehaviour> {
 protected:
  static void SetUpTestSuite() { run_ = new EndlessRun; }
  static void TearDownTestSuite() {
    EXPECT_EQ(run_->end(), 0) << run_->program->err();
    delete run_;
  }
  static EndlessRun* run_;
};
EndlessRun* ProtocolViolation::run_ = nullptr;

// A frame that breaks the protocol ends the connection with the status
// code that says how, and the run goes on for the other pages.
TEST_P(ProtocolViolation, IsClosedWithTheRightStatus) {
  MonitoredProgram& p = *run_->program;
  ASSERT_FALSE(p.url().empty()) << p.err();
  RawClient c(p.port());
  ASSERT_TRUE(c.open_websocket(p.token()));
  ASSERT_TRUE(c.send_raw(GetParam().bytes));
  EXPECT_EQ(c.close_code(), GetParam().close_code) << GetParam().what;
  EXPECT_TRUE(c.ended_by_server()) << GetParam().what;
  RawClient other(p.port());
  EXPECT_TRUE(other.open_websocket(p.token())) << "the server is still there";
}
INSTANTIATE_TEST_SUITE_P(
    Rfc6455, ProtocolViolation,
    ::testing::Values(
        Misbehaviour{"unmasked", RawClient::client_frame(R"({"type":"watch","signals":[]})", 0x81, false), 1002},
        Misbehaviour{"rsv1", RawClient::client_frame("{}", 0xc1), 1002},
        Misbehaviour{"reserved_opcode_3", RawClient::client_frame("{}", 0x83), 1002},
        Misbehaviour{"reserved_control_opcode_0xb", RawClient::client_frame("", 0x8b), 1002},
        Misbehaviour{"continuation_first", RawClient::client_frame("{}", 0x80), 1002},
        Misbehaviour{"binary", RawClient::client_frame("{}", 0x82), 1003},
        Misbehaviour{"text_not_utf8", RawClient::client_frame("\xc0\xaf", 0x81), 1007},
        Misbehaviour{"close_echoed", RawClient::client_frame(std::string("\x0f\xa0", 2), 0x88), 4000},
        Misbehaviour{"long_ping", RawClient::client_frame(std::string(200, 'p'), 0x89), 1002}),
    [](const auto& info) { return std::string(info.param.what); });

// Fragments are put together into one message, a ping between them is
// answered with its own data, and the message then does what it says.
TEST(MonitorServer, FragmentedMessagesAreReassembled) {
  TempDir dir;
  MonitoredProgram p({"-m", "0", "-f", "0.4"}, dir.path, kPaced);
  ASSERT_FALSE(p.url().empty()) << p.err();
  RawClient c(p.port());
  ASSERT_TRUE(c.open_websocket(p.token()));
  ASSERT_NE(c.next_text().find(R"("type":"model")"), std::string::npos);
  const std::string set = R"({"type":"set","id":"frag","param":"gain.Value","value":4})";
  ASSERT_TRUE(c.send_raw(RawClient::client_frame(set.substr(0, 10), 0x01) +
                         RawClient::client_frame("are you there", 0x89) +
                         RawClient::client_frame(set.substr(10, 20), 0x00) +
                         RawClient::client_frame(set.substr(30), 0x80)));
  bool ponged = false;
  std::string answer;
  for (auto f = c.next_frame(); f.opcode >= 0; f = c.next_frame()) {
    if (f.opcode == 0xa) {
      EXPECT_EQ(f.payload, "are you there");
      ponged = true;
    }
    if (f.opcode == 1 && f.payload.find("set_result") != std::string::npos) {
      answer = f.payload;
      break;
    }
  }
  EXPECT_TRUE(ponged);
  EXPECT_NE(answer.find(R"("id":"frag","param":"gain.Value","ok":true,"value":4)"), std::string::npos) << answer;
  EXPECT_EQ(p.wait(), 0);
}

// A refused request or upgrade gets a status line and one line of text.
TEST(MonitorServer, RefusalsAnswerWithAStatusAndALineOfText) {
  TempDir dir;
  MonitoredProgram p({"-m", "0", "-f", "1"}, dir.path, kPaced);
  ASSERT_FALSE(p.url().empty()) << p.err();
  const std::string wrong(32, 'a');
  const std::string foreign = "evil.example:" + std::to_string(p.port());
  struct Case {
    std::string what, token, origin, host, status;
  };
  for (const Case& k : {Case{"no token", wrong, self_origin(p), "", "HTTP/1.1 403 Forbidden"},
                        Case{"another origin", p.token(), "http://evil.example", "", "HTTP/1.1 403 Forbidden"},
                        // A rebinding page: its Origin matches the Host it asked for.
                        Case{"rebound name", p.token(), "http://" + foreign, foreign, "HTTP/1.1 403 Forbidden"}}) {
    RawClient c(p.port());
    const std::string head = c.upgrade(k.token, k.origin, k.host);
    EXPECT_EQ(status_line(head), k.status) << k.what;
    const std::string body = c.rest();
    EXPECT_FALSE(body.empty()) << k.what;
    EXPECT_EQ(body.find('\n'), body.size() - 1) << k.what << ": " << body;
  }
  {  // A page load for a name the server does not listen on.
    RawClient c(p.port());
    EXPECT_EQ(status_line(c.request("/?token=" + p.token(), "", foreign)), "HTTP/1.1 403 Forbidden");
  }
  for (const std::string& host : {"localhost:" + std::to_string(p.port()), "LOCALHOST:" + std::to_string(p.port())}) {
    RawClient c(p.port());
    EXPECT_EQ(status_line(c.request("/?token=" + p.token(), "", host)), "HTTP/1.1 200 OK") << host;
  }
  EXPECT_EQ(p.wait(), 0);
}

// Seven pages at once; the eighth is refused with 503 and a line, page
// loads still get their answer, and a page that leaves makes room.
TEST(MonitorServer, PagesBeyondTheLimitAreRefusedAndPagesStillLoad) {
  EndlessRun run;
  MonitoredProgram& p = *run.program;
  ASSERT_FALSE(p.url().empty()) << p.err();
  std::vector<std::unique_ptr<RawClient>> pages;
  for (int i = 0; i < 7; ++i) {
    pages.push_back(std::make_unique<RawClient>(p.port()));
    ASSERT_TRUE(pages.back()->open_websocket(p.token())) << "page " << i;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    RawClient eighth(p.port());
    const std::string head = eighth.upgrade(p.token(), self_origin(p));
    EXPECT_EQ(status_line(head), "HTTP/1.1 503 Service Unavailable") << head;
    EXPECT_NE(eighth.rest().find("At most 7 pages"), std::string::npos);
  }
  for (int i = 0; i < 3; ++i) {
    RawClient load(p.port());
    EXPECT_EQ(status_line(load.request("/?token=" + p.token())), "HTTP/1.1 200 OK");
  }
  pages.pop_back();  // one page leaves: the server notices and makes room
  bool admitted = false;
  for (int attempt = 0; attempt < 100 && !admitted; ++attempt) {
    RawClient again(p.port());
    admitted = again.open_websocket(p.token());
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // bound: 2 s
  }
  EXPECT_TRUE(admitted);
  pages.clear();
  EXPECT_EQ(run.end(), 0) << p.err();
}

// Pages still connected when the run ends, one that never answers the close
// and one that stopped reading, do not hold the program: it ends soon after
// the end pass (the issue's fault was 1.4 to 2 s; the bound is generous).
TEST(MonitorServer, PagesConnectedAtTheEndDoNotHoldTheExit) {
  TempDir dir;
  MonitoredProgram p({"-m", "0", "-f", "0.4"}, dir.path, kPaced);
  ASSERT_FALSE(p.url().empty()) << p.err();
  RawClient silent(p.port());
  ASSERT_TRUE(silent.open_websocket(p.token()));
  RawClient stalled(p.port(), 4096);
  ASSERT_TRUE(stalled.open_websocket(p.token()));
  std::string all = R"({"type":"watch","signals":[)";
  for (int i = 0; i < 19; ++i) all.append(i > 0 ? "," : "").append(std::to_string(i));
  stalled.send_frame(all + "]}");
  std::string status;
  while ((status = silent.next_text()).find(R"("state":"ended")") == std::string::npos && !status.empty()) {
  }
  ASSERT_FALSE(status.empty()) << "no ended status";
  const auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(p.wait(), 0) << p.err();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - ended).count();
  EXPECT_LT(seconds, 1.0);
}

// -m 0.0.0.0 in a network namespace of its own, where only loopback exists
// (the test reaches no other network): the loopback URL first, one with the
// machine's name, and the warning that the page is reachable from the
// network, here with writes on.
TEST(MonitorServer, EveryInterfaceIsWarnedAboutAndNamedByAddressAndHostName) {
  if (geteuid() != 0 || access("/usr/bin/unshare", X_OK) != 0 || access("/usr/sbin/ip", X_OK) != 0)
    GTEST_SKIP() << "needs root, unshare and ip for a network namespace";
  TempDir dir;
  orvel_test::RunOptions o;
  o.working_dir = dir.path.string();
  o.env = kPaced;
  const auto r = orvel_test::run_program(
      {"/usr/bin/unshare", "--net", "/bin/sh", "-c",
       "/usr/sbin/ip link set lo up && exec \"$0\" -m 0.0.0.0:0 -f 0.2", MONITOR_MODEL_PATH},
      o);
  if (r.err.find("unshare: ") != std::string::npos) GTEST_SKIP() << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  char host[256] = "";
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  std::istringstream lines(r.err);
  std::vector<std::string> monitor_lines;
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("monitor: ", 0) == 0) monitor_lines.push_back(l);
  ASSERT_EQ(monitor_lines.size(), 3u) << r.err;
  EXPECT_EQ(monitor_lines[0].rfind("monitor: http://127.0.0.1:", 0), 0u) << monitor_lines[0];
  EXPECT_EQ(monitor_lines[1].rfind(std::string("monitor: http://") + host + ":", 0), 0u) << monitor_lines[1];
  const std::string token = monitor_lines[0].substr(monitor_lines[0].find("?token="));
  EXPECT_EQ(monitor_lines[1].substr(monitor_lines[1].find("?token=")), token);
  EXPECT_EQ(monitor_lines[2],
            "monitor: warning: the page is reachable from the network (0.0.0.0): whoever has its URL "
            "can watch the model and change its parameters (-M makes the monitor read-only)");
}

}  // namespace

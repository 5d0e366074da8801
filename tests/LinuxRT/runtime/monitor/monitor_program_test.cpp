// Model programs run with -m, observed from outside: what the HTTP side
// refuses, the options it rejects, the recording tool, and a client that
// stops reading (the run must not notice).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "subprocess.hpp"

namespace {

namespace fs = std::filesystem;

// Runs the model program as a child process and judges it by its answers, its exit status and the
// CSV files it leaves. MonitoredProgram starts the child and takes the port and token from the URL
// line on its stderr; RawClient then connects, upgrades to a WebSocket and exchanges frames.
// Recordings are read after wait() has returned, when the program has finished writing. The
// recording names are fixed, so each run gets its own TempDir, declared before the program so that
// it is removed after the child is gone.
struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvel-monitor-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable string, and path is taken
    // only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TempDir() {
    // The overload with an error code does not throw for a failed removal, which matters in a
    // destructor.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model program started with -m, running while the test talks to it.
class MonitoredProgram {
 public:
  // args is taken by value because the program path is put in front and argv points into its
  // strings. On failure the constructor returns with an empty url(), so tests check that before
  // using the port or token.
  MonitoredProgram(std::vector<std::string> args, const fs::path& dir, std::vector<std::string> env) {
    args.insert(args.begin(), MONITOR_MODEL_PATH);
    int err[2];
    if (pipe(err) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(err[1], STDERR_FILENO);
      close(err[0]);
      const int devnull = open("/dev/null", O_RDWR);
      dup2(devnull, STDIN_FILENO);
      dup2(devnull, STDOUT_FILENO);
      // _exit ends the child without running the exit handlers or flushing the buffers it
      // inherited from the test process.
      if (chdir(dir.c_str()) != 0) _exit(127);
      // putenv keeps the pointer it is given, hence the copy; exec then replaces the child's
      // memory.
      for (const auto& kv : env) putenv(strdup(kv.c_str()));
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // While the parent held a write end, the pipe would never report its end and wait() would not
    // return.
    close(err[1]);
    err_fd_ = err[0];
    // The URL line comes before the first period.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Ends at the first complete line, when the pipe closes, or after one second without output;
    // 20 seconds bound the whole wait.
    while (err_.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (!read_some(1000)) break;
    }
    const auto at = err_.find("monitor: http://");
    if (at == std::string::npos) return;
    const auto end = err_.find('\n', at);
    url_ = err_.substr(at + 9, end - at - 9);
    const auto colon = url_.find(':', 7);
    port_ = std::atoi(url_.c_str() + colon + 1);
    token_ = url_.substr(url_.find("token=") + 6);
  }
  ~MonitoredProgram() {
    // After wait() the process id has been released and may belong to another process, so it must
    // not be signalled again.
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);  // only the child this test started
      waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
  }

  // Exit status once it ends (-1 when killed by a signal).
  int wait() {
    // Reads stderr to its end before waiting, as a child blocked on a full pipe would never exit.
    // The timeout of -1 means no limit.
    while (read_some(-1)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }
  const std::string& err() const { return err_; }
  int port() const { return port_; }

 private:
  // Appends one chunk to err_. Timeout, end of pipe and error all give false, so callers cannot
  // tell them apart.
  bool read_some(int timeout_ms) {
    pollfd p{err_fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(err_fd_, buf, sizeof buf);
    if (n <= 0) return false;
    err_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int err_fd_ = -1;
  bool waited_ = false;
  std::string err_, url_, token_;
  int port_ = 0;
};

// A plain TCP connection to the monitor, for requests a browser would not make.
class RawClient {
 public:
  // A receive_buffer of 0 keeps the system's default size. A failed connect is only remembered;
  // tests ask connected() where it matters.
  explicit RawClient(int port, int receive_buffer = 0) : port_(port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    if (receive_buffer > 0)  // before connect, so the window stays small
      setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { close(fd_); }

  bool connected() const { return connected_; }
  // ASSERT_EQ returns from this function only, so after a failed write the caller carries on, with
  // the test marked as failed.
  void send_text(const std::string& s) { ASSERT_EQ(write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

  // Reads until the end of the HTTP head; returns the head.
  std::string head() {
    std::string h;
    char c;
    // One byte at a time, so nothing after the blank line is consumed: the first WebSocket frame
    // may follow at once and belongs to next_text.
    while (h.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0 || read(fd_, &c, 1) != 1) break;
      h += c;
    }
    return h;
  }

  // extra must consist of whole header lines, each with its own line end, because the last one
  // appended here closes the head.
  std::string request(const std::string& target, const std::string& extra = "") {
    std::string r = "GET ";
    r.append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1:").append(std::to_string(port_));
    r.append("\r\n").append(extra).append("\r\n");
    send_text(r);
    return head();
  }

  // An empty origin leaves the header out altogether, which is a case of its own in the tests.
  std::string upgrade(const std::string& token, const std::string& origin) {
    std::string extra =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    if (!origin.empty()) extra += "Origin: " + origin + "\r\n";
    return request("/ws?token=" + token, extra);
  }

  // A client frame: masked, as the protocol requires of clients.
  void send_frame(const std::string& text) {
    std::string f;
    // 0x81 is a final frame (0x80) that holds text (opcode 1).
    f += static_cast<char>(0x81);
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    // Lengths below 126 fit the second byte; longer ones put 126 there and the length in two
    // bytes, high byte first. 200 characters give fe 00 c8. The 0x80 bit announces the mask, and
    // two bytes reach 65,535.
    if (text.size() < 126) {
      f += static_cast<char>(0x80 | text.size());
    } else {
      f += static_cast<char>(0x80 | 126);
      f += static_cast<char>(text.size() >> 8);
      f += static_cast<char>(text.size() & 0xff);
    }
    f.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < text.size(); ++i) f += static_cast<char>(text[i] ^ mask[i % 4]);
    send_text(f);
  }

  // The next text message from the server, skipping binary ones; "" on timeout.
  std::string next_text() {
    for (;;) {
      unsigned char h[2];
      if (!read_exact(h, 2)) return "";
      // The low seven bits are the length itself or a marker: 126 for two more bytes, 127 for
      // eight, high byte first. Bytes 01 2c give 1 * 256 + 44 = 300.
      std::uint64_t len = h[1] & 0x7f;
      if (len == 126) {
        unsigned char e[2];
        if (!read_exact(e, 2)) return "";
        len = (std::uint64_t{e[0]} << 8) | e[1];
      } else if (len == 127) {
        unsigned char e[8];
        if (!read_exact(e, 8)) return "";
        len = 0;
        for (const unsigned char b : e) len = (len << 8) | b;
      }
      std::string payload(len, '\0');
      // The payload is read whatever the frame type, so that the next round starts on a frame
      // header.
      if (!read_exact(payload.data(), len)) return "";
      // Opcode 1 is text and 8 is a close, which also gives an empty string; other frames are
      // dropped and the loop goes on.
      if ((h[0] & 0x0f) == 1) return payload;
      if ((h[0] & 0x0f) == 8) return "";
    }
  }

 private:
  // TCP may deliver a frame in pieces, so this reads on until n bytes are there. The 5 seconds
  // apply to each wait, not to the total.
  bool read_exact(void* p, std::size_t n) {
    auto* c = static_cast<char*>(p);
    while (n > 0) {
      pollfd pf{fd_, POLLIN, 0};
      if (poll(&pf, 1, 5000) <= 0) return false;
      const ssize_t r = read(fd_, c, n);
      if (r <= 0) return false;
      c += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }

  int port_;
  int fd_ = -1;
  bool connected_ = false;
};

// Without a line end the whole head comes back, so an unanswered request gives an empty line that
// matches no status.
std::string status_line(const std::string& head) { return head.substr(0, head.find("\r\n")); }

TEST(MonitorProgram, RefusesRequestsWithoutTheTokenAndUpgradesFromAnotherOrigin) {
  TempDir dir;
  // Port 0 lets the system pick a free port, which the URL line then reports. The 2,000 steps of
  // 0.0002 s, paced at 200 microseconds, keep the program up for about 0.4 s, and the requests
  // below have to fit into that.
  MonitoredProgram p({"-m", "0", "-f", "0.4"}, dir.path, {"MONITOR_MODEL_PACE_US=200"});
  ASSERT_FALSE(p.url().empty()) << p.err();
  EXPECT_EQ(p.url().rfind("http://127.0.0.1:", 0), 0u);
  EXPECT_EQ(p.token().size(), 32u);
  const std::string self = "http://127.0.0.1:" + std::to_string(p.port());
  // As long as the real token, so only the content differs.
  const std::string wrong = std::string(32, 'a');
  struct Case {
    std::string target, expected;
  };
  for (const Case& k : {Case{"/", "403"}, Case{"/?token=" + wrong, "403"},
                        Case{"/monitor.js", "403"}, Case{"/?token=" + p.token(), "200"},
                        Case{"/monitor.js?token=" + p.token(), "200"},
                        Case{"/uPlot.iife.min.js?token=" + p.token(), "200"},
                        Case{"/nothing?token=" + p.token(), "404"}}) {
    RawClient c(p.port());
    ASSERT_TRUE(c.connected());
    EXPECT_NE(status_line(c.request(k.target)).find(k.expected), std::string::npos) << k.target;
  }
  struct Upgrade {
    std::string token, origin;
    bool accepted;
  };
  // The origin has to match in full, port included: the right host with port 1 is refused, and so
  // is a request with no Origin header.
  for (const Upgrade& u : {Upgrade{p.token(), self, true}, Upgrade{wrong, self, false},
                           Upgrade{p.token(), "http://attacker.example", false},
                           Upgrade{p.token(), "http://127.0.0.1:1", false},
                           Upgrade{p.token(), "", false}}) {
    RawClient c(p.port());
    const std::string h = c.upgrade(u.token, u.origin);
    EXPECT_EQ(status_line(h).find("101") != std::string::npos, u.accepted) << u.origin << "\n" << h;
  }
  EXPECT_EQ(p.wait(), 0);
}

TEST(MonitorProgram, ReadOnlyMonitorRefusesWritesAndAWritableOneAnswers) {
  for (const bool read_only : {true, false}) {
    TempDir dir;
    std::vector<std::string> args = {"-m", "0", "-f", "0.4"};
    if (read_only) args.push_back("-M");
    MonitoredProgram p(args, dir.path, {"MONITOR_MODEL_PACE_US=200"});
    ASSERT_FALSE(p.url().empty()) << p.err();
    RawClient c(p.port());
    ASSERT_NE(c.upgrade(p.token(), "http://127.0.0.1:" + std::to_string(p.port())).find("101"),
              std::string::npos);
    // The model description is the first text message after the upgrade, so it is read before
    // anything is sent.
    const std::string model = c.next_text();
    EXPECT_NE(model.find(R"("type":"model","table":true,"model":"monitor_model")"), std::string::npos) << model;
    EXPECT_NE(model.find(read_only ? R"("read_only":true)" : R"("read_only":false)"), std::string::npos);
    c.send_frame(R"({"type":"set","id":"w1","param":"gain.Value","value":4})");
    std::string answer;
    // Other text messages may come before the answer. An empty string, from a timeout or a close,
    // also ends the loop and then fails the check below.
    while ((answer = c.next_text()).find("set_result") == std::string::npos && !answer.empty()) {
    }
    if (read_only) {
      EXPECT_NE(answer.find(R"("ok":false,"error":"read-only)"), std::string::npos) << answer;
    } else {
      // The text stops before the period number, which depends on timing.
      EXPECT_NE(answer.find(R"({"type":"set_result","id":"w1","param":"gain.Value","ok":true,"value":4,"from_period":)"),
                std::string::npos)
          << answer;
    }
    EXPECT_EQ(p.wait(), 0);
    // The recording's product column is gain * time, row by row.
    std::istringstream rec(read_file(dir.path / "monitor_rec.csv"));
    std::string line;
    std::getline(rec, line);
    bool changed = false;
    while (std::getline(rec, line)) {
      const double t = std::strtod(line.c_str(), nullptr);
      const double product = std::strtod(line.c_str() + line.find(',') + 1, nullptr);
      // Rows follow 2.5 * t up to the write and 4 * t after it. At t = 0 both give 0, so that row
      // tells nothing about the gain and is excluded below.
      if (product != 2.5 * t) {
        ASSERT_EQ(product, 4 * t) << line;
        changed = true;
      } else if (changed && t != 0) {
        FAIL() << "back to the old gain at " << line;
      }
    }
    // The writable run must show the new gain in its recording, and the read-only run must not.
    EXPECT_EQ(changed, !read_only);
  }
}

struct BadAddress {
  std::string arg, message;
};
class RejectedAddress : public ::testing::TestWithParam<BadAddress> {};

TEST_P(RejectedAddress, EndsWithStatusOneBeforeAnyBlockRuns) {
  TempDir dir;
  orvel_test::RunOptions o;
  o.working_dir = dir.path.string();
  auto r = orvel_test::run_program({MONITOR_MODEL_PATH, "-m", GetParam().arg, "-f", "0.001"}, o);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir.path / "monitor_rec.csv"));  // toFile's init never ran
}
INSTANTIATE_TEST_SUITE_P(Cases, RejectedAddress,
                         ::testing::Values(BadAddress{"http", "is not [ADDRESS:]PORT"},
                                           BadAddress{"70000", "is not [ADDRESS:]PORT"},
                                           BadAddress{"1.2.3:80", "is not [ADDRESS:]PORT"},
                                           BadAddress{"127.0.0.1:", "is not [ADDRESS:]PORT"},
                                           BadAddress{"localhost:80", "is not [ADDRESS:]PORT"},
                                           BadAddress{"192.0.2.1:8080", "cannot listen on 192.0.2.1:8080"}));

TEST(MonitorProgram, PortInUseIsRefusedBeforeAnyBlockRuns) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in the address is 0, so the system chooses one, and getsockname below reads it back.
  // The socket stays open until the program has ended, which keeps the port taken.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(s, 1), 0);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string port = std::to_string(ntohs(a.sin_port));
  TempDir dir;
  orvel_test::RunOptions o;
  o.working_dir = dir.path.string();
  auto r = orvel_test::run_program({MONITOR_MODEL_PATH, "-m", port, "-f", "0.001"}, o);
  close(s);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("cannot listen on 127.0.0.1:" + port), std::string::npos) << r.err;
}

// A client that asks for every signal and then never reads: the server's
// writes block, the ring drops, the model's run is the same as without -m.
TEST(MonitorProgram, AClientThatStopsReadingLeavesTheRunUnchanged) {
  TempDir plain, watched;
  const std::vector<std::string> env = {"MONITOR_MODEL_PACE_US=20"};
  orvel_test::RunOptions o;
  o.working_dir = plain.path.string();
  o.env = env;
  // The reference run has the same pacing and length but no monitor.
  auto base = orvel_test::run_program({MONITOR_MODEL_PATH, "-f", "4"}, o);
  ASSERT_EQ(base.exit_status, 0) << base.err;

  MonitoredProgram p({"-m", "0", "-f", "4"}, watched.path, env);
  ASSERT_FALSE(p.url().empty()) << p.err();
  // A small receive buffer fills quickly, so the server soon meets a client that takes no more
  // data.
  RawClient c(p.port(), 4096);
  ASSERT_NE(c.upgrade(p.token(), "http://127.0.0.1:" + std::to_string(p.port())).find("101"),
            std::string::npos);
  std::string all = R"({"type":"watch","signals":[)";
  // Numbers 0 to 18 cover gain, clock, product and the 16 fan outputs.
  for (int i = 0; i < 19; ++i) all.append(i > 0 ? "," : "").append(std::to_string(i));
  c.send_frame(all + "]}");
  EXPECT_EQ(p.wait(), 0) << p.err();

  const std::string a = read_file(plain.path / "monitor_rec.csv");
  const std::string b = read_file(watched.path / "monitor_rec.csv");
  // 4 s / 0.0002 s is 20,000 steps, and the period at time 0 makes 20,001.
  EXPECT_EQ(std::count(a.begin(), a.end(), '\n'), 1 + 20001);  // header, then one row per period
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both recordings in full.
  EXPECT_TRUE(a == b) << "the recordings differ";
}

// The recording tool against the model's own recording, row for row.
TEST(MonitorProgram, RecorderToolWritesTheModelsValuesPeriodByPeriod) {
  TempDir dir;
  MonitoredProgram p({"-m", "0", "-f", "1"}, dir.path, {"MONITOR_MODEL_PACE_US=200"});
  ASSERT_FALSE(p.url().empty()) << p.err();
  const fs::path out = dir.path / "recorded.csv";
  orvel_test::RunOptions o;
  // Returns when the tool has ended, so it has to run before p.wait(), while the program is still
  // up.
  auto tool = orvel_test::run_program({RECORD_TOOL, p.url(), "product", "fan.3", "-o", out.string()}, o);
  EXPECT_EQ(tool.exit_status, 0) << tool.err;
  EXPECT_NE(tool.err.find("the program dropped 0 samples"), std::string::npos) << tool.err;
  ASSERT_EQ(p.wait(), 0);

  std::vector<std::string> rec;
  std::istringstream rs(read_file(dir.path / "monitor_rec.csv"));
  for (std::string l; std::getline(rs, l);) rec.push_back(l);
  // One header, 5,000 steps of 0.0002 s and the period at time 0.
  ASSERT_EQ(rec.size(), 5002u);
  std::istringstream ts(read_file(out));
  std::string line;
  std::getline(ts, line);
  EXPECT_EQ(line, "period,time,product,fan.3");
  long rows = 0, previous = -1;
  while (std::getline(ts, line)) {
    char* at = nullptr;
    const long period = std::strtol(line.c_str(), &at, 10);
    // The tool connects after the run has begun, so its first row may be any period; from there on
    // each must follow the one before.
    ASSERT_EQ(previous < 0 ? period : previous + 1, period) << "a period is missing";
    previous = period;
    ASSERT_LT(period + 1, static_cast<long>(rec.size()));
    // Entry 0 is the header, so period k stands at k + 1.
    const char* r = rec[static_cast<std::size_t>(period) + 1].c_str();
    for (int column = 0; column < 3; ++column) {  // time, u1 (product), u2 (fan.3)
      char* rend = nullptr;
      const double want = std::strtod(r, &rend);
      // at rests on the comma after the previous number, so + 1 steps over it, and strtod moves at
      // on to the next comma.
      const double got = std::strtod(at + 1, &at);
      ASSERT_EQ(got, want) << "period " << period << " column " << column;
      r = rend + 1;
    }
    ++rows;
  }
  // The number of rows depends on when the tool connected; the bound keeps the test from passing
  // on an empty or tiny file.
  EXPECT_GT(rows, 1000);
}

// -----------------------------------------------------------------------
// Live writes pass the block's own check, the one its init runs: a value
// the block would refuse at start is refused live with the block's reason,
// taken back before any period sees it, and the output keeps its limits.

std::vector<std::vector<double>> csv_rows(const fs::path& file) {
  std::istringstream in(read_file(file));
  std::string line;
  std::getline(in, line);  // header
  std::vector<std::vector<double>> rows;
  while (std::getline(in, line)) {
    std::vector<double> row;
    // strtod leaves end on the character after the number: a comma means another column, anything
    // else ends the row.
    for (const char* at = line.c_str();;) {
      char* end = nullptr;
      row.push_back(std::strtod(at, &end));
      if (*end != ',') break;
      at = end + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// Sends one write and returns the answer that carries the same id, passing over other messages; an
// empty string means a timeout or a close.
std::string set_answer(RawClient& c, const std::string& id, const std::string& param, double value) {
  std::ostringstream m;
  m << R"({"type":"set","id":")" << id << R"(","param":")" << param << R"(","value":)" << value << "}";
  c.send_frame(m.str());
  for (std::string a; !(a = c.next_text()).empty();)
    if (a.find(R"("type":"set_result","id":")" + id + "\"") != std::string::npos) return a;
  return "";
}

TEST(MonitorProgram, LiveWritesPassTheBlocksOwnCheckAndARefusalSaysTheBlocksReason) {
  TempDir dir;
  // 2 s of model time is 10,000 steps, which at 100 microseconds each leave about one second for
  // the five writes.
  MonitoredProgram p({"-m", "0", "-f", "2"}, dir.path, {"MONITOR_MODEL_PACE_US=100"});
  ASSERT_FALSE(p.url().empty()) << p.err();
  RawClient c(p.port());
  ASSERT_NE(c.upgrade(p.token(), "http://127.0.0.1:" + std::to_string(p.port())).find("101"),
            std::string::npos);
  struct Refused {
    const char* param;
    double value;
    const char* error;
  };
  // The texts are the ones init gives for the same values.
  for (const Refused& r :
       {Refused{"sat.lower", 20, "sat (saturation): parameter lower (realPar[0]) = 20 is above upper (realPar[1]) = 11"},
        Refused{"sat.upper", -1, "sat (saturation): parameter lower (realPar[0]) = 0 is above upper (realPar[1]) = -1"},
        Refused{"pid.Tf", -1, "pid (pid_controller): Tf: must be finite and not negative, is -1"},
        Refused{"pid.I0", 1, "read at init only: set it at start with -P"}}) {
    // The parameter name doubles as the id, so each answer can be matched to its request.
    const std::string a = set_answer(c, r.param, r.param, r.value);
    EXPECT_NE(a.find(std::string(R"("ok":false,"error":")") + r.error + "\""), std::string::npos)
        << r.param << ": " << a;
  }
  // A value the block accepts takes effect; a refused one never did.
  const std::string ok = set_answer(c, "raise", "sat.lower", 5);
  ASSERT_NE(ok.find(R"("ok":true,"value":5,"from_period":)"), std::string::npos) << ok;
  // 13 is the length of from_period with its closing quote and colon, so atol starts at the
  // number.
  const long from = std::atol(ok.c_str() + ok.find("from_period") + 13);
  EXPECT_EQ(p.wait(), 0) << p.err();

  const auto product = csv_rows(dir.path / "monitor_rec.csv");
  const auto limited = csv_rows(dir.path / "monitor_sat.csv");
  // Both recorders write one row per period, so equal sizes let row k of one be compared with row
  // k of the other.
  ASSERT_EQ(product.size(), limited.size());
  ASSERT_GT(static_cast<long>(limited.size()), from);
  for (std::size_t k = 0; k < limited.size(); ++k) {
    // The new limit holds from the reported period on, not from the time of the request. At period
    // 5,000 the time is 1 s and u is 2.5: the output stays 2.5 under the old limit and is raised
    // to 5 under the new one.
    const double lower = static_cast<long>(k) < from ? 0.0 : 5.0;
    const double u = product[k][1];  // the PID passes its error through (Kp 1)
    const double want = u > 11.0 ? 11.0 : u < lower ? lower : u;
    ASSERT_EQ(limited[k][1], want) << "period " << k;
  }
}

// A -P value meets the same check: the init pass's own, which refuses it
// with the block's reason before the first period.
TEST(MonitorProgram, StartValuesTheBlockRefusesEndTheProgramWithTheBlocksReason) {
  // The reasons are the same texts that the live writes above get, though here they arrive on
  // stderr with exit status 1.
  struct Case {
    const char* arg;
    const char* reason;
  };
  for (const Case& k :
       {Case{"sat.lower=20", "sat (saturation): parameter lower (realPar[0]) = 20 is above upper (realPar[1]) = 11"},
        Case{"pid.Tf=-1", "pid (pid_controller): Tf: must be finite and not negative, is -1"}}) {
    TempDir dir;
    orvel_test::RunOptions o;
    o.working_dir = dir.path.string();
    auto r = orvel_test::run_program({MONITOR_MODEL_PATH, "-P", k.arg, "-f", "1"}, o);
    EXPECT_EQ(r.exit_status, 1) << k.arg;
    EXPECT_NE(r.err.find(k.reason), std::string::npos) << r.err;
    // csv_rows gives no rows for a missing file as well as for one with only a header, so either
    // outcome passes.
    EXPECT_EQ(csv_rows(dir.path / "monitor_sat.csv").size(), 0u) << "no period ran";
  }
}

}  // namespace

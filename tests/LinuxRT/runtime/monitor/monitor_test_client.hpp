// What the monitor's tests share: a model program started with -m and
// talked to while it runs, and a raw client that speaks HTTP and WebSocket
// byte by byte (and can break the protocol on purpose).
#pragma once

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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace orvel_monitor_test {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "orvel-monitor-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A model program started with -m, running while the test talks to it.
class MonitoredProgram {
 public:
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
      if (chdir(dir.c_str()) != 0) _exit(127);
      for (const auto& kv : env) putenv(strdup(kv.c_str()));
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(err[1]);
    err_fd_ = err[0];
    // The URL line comes before the first period (after the notice of an
    // endless run).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto has_url_line = [this] {
      const auto at = err_.find("monitor: http://");
      return at != std::string::npos && err_.find('\n', at) != std::string::npos;
    };
    while (!has_url_line() && std::chrono::steady_clock::now() < deadline) {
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
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);  // only the child this test started
      waitpid(pid_, nullptr, 0);
    }
    if (err_fd_ >= 0) close(err_fd_);
  }

  // Exit status once it ends (-1 when killed by a signal).
  int wait() {
    while (read_some(-1)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Ctrl-C, as a user ends an endless run.
  void interrupt() { kill(pid_, SIGINT); }
  // The program's resident size in KiB, from /proc.
  long resident_kib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
  }
  // Reads stderr until it holds `text` or the bound passes.
  bool wait_for_err(const std::string& text, int timeout_ms = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (err_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      read_some(100);
    return err_.find(text) != std::string::npos;
  }
  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }
  const std::string& err() const { return err_; }
  int port() const { return port_; }

 private:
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
  void send_text(const std::string& s) {
    ASSERT_EQ(::send(fd_, s.data(), s.size(), MSG_NOSIGNAL), static_cast<ssize_t>(s.size()));
  }

  // Reads until the end of the HTTP head; returns the head.
  std::string head() {
    std::string h;
    char c;
    while (h.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0 || read(fd_, &c, 1) != 1) break;
      h += c;
    }
    return h;
  }

  // host: the Host header; "" for the server's own address.
  std::string request(const std::string& target, const std::string& extra = "",
                      const std::string& host = "") {
    std::string r = "GET ";
    r.append(target).append(" HTTP/1.1\r\nHost: ");
    r.append(host.empty() ? "127.0.0.1:" + std::to_string(port_) : host);
    r.append("\r\n").append(extra).append("\r\n");
    send_text(r);
    return head();
  }

  std::string upgrade(const std::string& token, const std::string& origin, const std::string& host = "") {
    std::string extra =
        "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    if (!origin.empty()) extra += "Origin: " + origin + "\r\n";
    return request("/ws?token=" + token, extra, host);
  }
  // An upgrade with the token and the page's own Origin; true when accepted.
  bool open_websocket(const std::string& token) {
    return status_line_of(upgrade(token, "http://127.0.0.1:" + std::to_string(port_))).find(" 101 ") !=
           std::string::npos;
  }

  // A client frame: masked, as the protocol requires of clients, unless
  // told otherwise; `first` is the frame's first byte (FIN, RSV, opcode).
  static std::string client_frame(const std::string& payload, unsigned first = 0x81, bool masked = true) {
    std::string f;
    f += static_cast<char>(first);
    const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
    const char mask_bit = masked ? static_cast<char>(0x80) : 0;
    if (payload.size() < 126) {
      f += static_cast<char>(mask_bit | static_cast<char>(payload.size()));
    } else {
      f += static_cast<char>(mask_bit | 126);
      f += static_cast<char>(payload.size() >> 8);
      f += static_cast<char>(payload.size() & 0xff);
    }
    if (masked) f.append(reinterpret_cast<const char*>(mask), 4);
    for (std::size_t i = 0; i < payload.size(); ++i)
      f += masked ? static_cast<char>(payload[i] ^ mask[i % 4]) : payload[i];
    return f;
  }
  void send_frame(const std::string& text) { send_text(client_frame(text)); }
  // False when the server has closed the connection meanwhile.
  bool send_raw(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  struct Frame {
    int opcode = -1;  // -1: the connection ended or nothing came in time
    std::string payload;
    int close_code() const {
      return payload.size() >= 2 ? (static_cast<unsigned char>(payload[0]) << 8) |
                                       static_cast<unsigned char>(payload[1])
                                 : -1;
    }
  };
  // The next frame from the server, whatever its kind.
  Frame next_frame() {
    Frame f;
    unsigned char h[2];
    if (!read_exact(h, 2)) return f;
    std::uint64_t len = h[1] & 0x7f;
    if (len == 126) {
      unsigned char e[2];
      if (!read_exact(e, 2)) return f;
      len = (std::uint64_t{e[0]} << 8) | e[1];
    } else if (len == 127) {
      unsigned char e[8];
      if (!read_exact(e, 8)) return f;
      len = 0;
      for (const unsigned char b : e) len = (len << 8) | b;
    }
    std::string payload(len, '\0');
    if (!read_exact(payload.data(), len)) return f;
    f.opcode = h[0] & 0x0f;
    f.payload = std::move(payload);
    return f;
  }
  // The first close frame, skipping data; its code, or -1 when none came
  // within the bound.
  int close_code(int timeout_ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (Frame f = next_frame(); f.opcode >= 0 && std::chrono::steady_clock::now() < deadline;
         f = next_frame())
      if (f.opcode == 8) return f.close_code();
    return -1;
  }
  // Whether the server ended the connection (end of stream) within the bound.
  bool ended_by_server(int timeout_ms = 5000) {
    char c[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      const ssize_t n = read(fd_, c, sizeof c);
      if (n <= 0) return true;
    }
    return false;
  }
  // Reads until the end of the HTTP answer's body (the server closes), or
  // for 5 s at most.
  std::string rest() {
    std::string r;
    char c[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) break;
      const ssize_t n = read(fd_, c, sizeof c);
      if (n <= 0) break;
      r.append(c, static_cast<std::size_t>(n));
    }
    return r;
  }

  // The next text message from the server, skipping binary ones; "" on timeout.
  std::string next_text() {
    for (;;) {
      unsigned char h[2];
      if (!read_exact(h, 2)) return "";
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
      if (!read_exact(payload.data(), len)) return "";
      if ((h[0] & 0x0f) == 1) return payload;
      if ((h[0] & 0x0f) == 8) return "";
    }
  }

 private:
  static std::string status_line_of(const std::string& head) { return head.substr(0, head.find("\r\n")); }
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

inline std::string status_line(const std::string& head) { return head.substr(0, head.find("\r\n")); }


}  // namespace orvel_monitor_test

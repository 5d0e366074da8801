/*
 * Talks to a model program's monitor over a WebSocket and keeps the latest of what it sends for
 * other threads to copy out. open() does the HTTP upgrade on the caller's thread, publishes the
 * socket and starts a reader thread; there read_frames() joins fragments into messages and
 * take_message() files them under mutex_. set() and watch() go the other way through send_frame(),
 * which the reader also uses to answer pings, so write_mutex_ keeps frames whole. When the
 * connection ends the reader only clears open_; the descriptor and the thread stay until close().
 */
#include "monitor_link.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace orvel::studio {

namespace {

constexpr std::uint32_t kSampleFrame = 1;
constexpr std::uint64_t kMaxMessage = 8 << 20;  // the model message of a large model
constexpr int kOpContinuation = 0, kOpText = 1, kOpBinary = 2, kOpClose = 8, kOpPing = 9;

bool parse_url(const std::string& url, int& port, std::string& token) {
  const std::string prefix = "http://127.0.0.1:";
  if (url.rfind(prefix, 0) != 0) return false;
  const std::size_t slash = url.find('/', prefix.size());
  if (slash == std::string::npos) return false;
  const std::string digits = url.substr(prefix.size(), slash - prefix.size());
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  const std::size_t t = url.find("?token=", slash);
  if (t == std::string::npos) return false;
  token = url.substr(t + 7);
  return port > 0 && port < 65536 && !token.empty() &&
         token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Three bytes become four digits, and '=' fills the places of missing bytes: the 16-byte key gives
// 24 characters, the last two "==".
std::string base64(const unsigned char* data, std::size_t n) {
  static const char* const kDigits =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < n; i += 3) {
    const unsigned v = (data[i] << 16) | (i + 1 < n ? data[i + 1] << 8 : 0) | (i + 2 < n ? data[i + 2] : 0);
    out += kDigits[(v >> 18) & 63];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < n ? kDigits[(v >> 6) & 63] : '=';
    out += i + 2 < n ? kDigits[v & 63] : '=';
  }
  return out;
}

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL makes a vanished peer an
    // error result here instead of a SIGPIPE, which would end the whole studio by default.
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

bool read_all(int fd, char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    // Zero is the peer's orderly end and counts as failure, since the bytes asked for are not
    // coming. A request for zero bytes never gets here, so an empty payload succeeds.
    if (r <= 0) return false;
    p += r;
    n -= static_cast<std::size_t>(r);
  }
  return true;
}

}  // namespace

bool MonitorLink::open(const std::string& url, std::string& error) {
  // Ends an earlier connection first: assigning to reader_ while it still holds a joinable thread
  // would call std::terminate.
  close();
  int port = 0;
  std::string token;
  if (!parse_url(url, port, token)) {
    error = "not the address of a monitor on this machine: " + url;
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    error = std::string("cannot reach the monitor: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  unsigned char key[16];
  if (getrandom(key, sizeof key, 0) != static_cast<ssize_t>(sizeof key)) std::memset(key, 7, sizeof key);
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string request = "GET /ws?token=" + token + " HTTP/1.1\r\nHost: " + host +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " +
                              base64(key, sizeof key) + "\r\nSec-WebSocket-Version: 13\r\nOrigin: http://" +
                              host + "\r\n\r\n";
  std::string answer;
  const timeval bound{5, 0};  // the handshake only; frames are read without a bound
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  bool ok = write_all(fd, request.data(), request.size());
  while (ok && answer.find("\r\n\r\n") == std::string::npos && answer.size() < 8192) {
    char c;
    ok = read_all(fd, &c, 1);  // byte by byte: the frames that follow stay in the socket
    answer += c;
  }
  if (!ok || answer.rfind("HTTP/1.1 101", 0) != 0) {
    error = "the monitor refused the connection: " + answer.substr(0, answer.find('\r'));
    ::close(fd);
    return false;
  }
  const timeval none{0, 0};
  // A zero time means no limit. With the five seconds left in place, a monitor silent for that
  // long would make read_all fail and the reader give up the connection.
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &none, sizeof none);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set before the thread starts, because read_frames() copies fd_ once at its beginning.
    fd_ = fd;
    open_ = true;
  }
  reader_ = std::thread([this] { read_frames(); });
  return true;
}

void MonitorLink::close() {
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fd = fd_;
    open_ = false;
  }
  // Shut down first and closed only after the join: the descriptor's number stays taken while the
  // reader uses it, so it cannot come to mean another file. The lock is released before the join
  // because the reader takes mutex_ on its way out.
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);  // the reader's recv returns
  if (reader_.joinable()) reader_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  // Also reached when the reader ended by itself, which leaves fd_ open, and harmless when nothing
  // was opened, as fd_ is then -1.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  values_.clear();
  model_.clear();
  periods_ = -1;
}

bool MonitorLink::connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

// A client's frames are masked (RFC 6455, 5.3).
bool MonitorLink::send_frame(int opcode, const std::string& payload) {
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_) return false;
    fd = fd_;
  }
  std::string frame;
  frame += static_cast<char>(0x80 | opcode);
  const std::size_t n = payload.size();
  // The high bit of the second byte marks a masked frame; the other seven hold the length, or 126
  // or 127 when two or eight length bytes follow, highest first. A payload of 300 bytes gives 126,
  // then 0x01, 0x2c.
  if (n < 126) {
    frame += static_cast<char>(0x80 | n);
  } else if (n < 65536) {
    frame += static_cast<char>(0x80 | 126);
    frame += static_cast<char>(n >> 8);
    frame += static_cast<char>(n & 0xff);
  } else {
    frame += static_cast<char>(0x80 | 127);
    for (int s = 56; s >= 0; s -= 8) frame += static_cast<char>((static_cast<std::uint64_t>(n) >> s) & 0xff);
  }
  unsigned char mask[4];
  if (getrandom(mask, sizeof mask, 0) != static_cast<ssize_t>(sizeof mask)) std::memset(mask, 0x5a, sizeof mask);
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < n; ++i) frame += static_cast<char>(payload[i] ^ mask[i % 4]);
  // The reader's answer to a ping and a request's set() can be sent at the same moment; without
  // this lock their bytes could mix within a frame. mutex_ is not held while sending, so a slow
  // send does not block the getters.
  std::lock_guard<std::mutex> lock(write_mutex_);
  return write_all(fd, frame.data(), frame.size());
}

void MonitorLink::read_frames() {
  int fd;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fd = fd_;
  }
  std::string message;
  int message_opcode = 0;
  for (;;) {
    unsigned char head[2];
    if (!read_all(fd, reinterpret_cast<char*>(head), 2)) break;
    const bool fin = (head[0] & 0x80) != 0;
    const int opcode = head[0] & 0x0f;
    std::uint64_t n = head[1] & 0x7f;
    if ((head[1] & 0x80) != 0) break;  // a server's frames are never masked
    if (n == 126 || n == 127) {
      unsigned char ext[8];
      const int bytes = n == 126 ? 2 : 8;
      if (!read_all(fd, reinterpret_cast<char*>(ext), bytes)) break;
      n = 0;
      // Highest byte first: 0x01, 0x2c becomes 1 * 256 + 44 = 300.
      for (int i = 0; i < bytes; ++i) n = (n << 8) | ext[i];
    }
    // n is tested alone first, so the sum after it cannot wrap around. The second test bounds a
    // message made of many fragments.
    if (n > kMaxMessage || message.size() + n > kMaxMessage) break;
    std::string payload(static_cast<std::size_t>(n), '\0');
    if (!read_all(fd, payload.data(), payload.size())) break;
    if (opcode == kOpClose) break;
    // Control frames may come between the fragments of a message, so they are handled without
    // touching what is collected so far.
    if (opcode == kOpPing) {
      send_frame(0xA, payload);
      continue;
    }
    if (opcode >= 8) continue;  // a pong
    // Only the first fragment names the message's kind; continuations carry opcode 0 and keep
    // message_opcode as it is.
    if (opcode != kOpContinuation) {
      message.clear();
      message_opcode = opcode;
    }
    message += payload;
    if (!fin) continue;
    take_message(message_opcode, message);
    message.clear();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  open_ = false;
}

void MonitorLink::take_message(int opcode, const std::string& payload) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (opcode == kOpBinary && payload.size() >= 16) {
    std::uint32_t head[4];
    std::memcpy(head, payload.data(), sizeof head);
    const std::uint32_t m = head[1], k = head[2];
    // The m signal numbers follow the 16-byte head, padded to an even count so that the doubles
    // start at a multiple of 8: m = 3 gives 16 + 4 * 4 = 32. Then come k rows of m + 2 doubles, of
    // which the first two are not signal values.
    const std::size_t offset = 16 + 4 * (m + (m % 2));
    if (head[0] != kSampleFrame || m > 4096 || k == 0 ||
        offset + 8 * static_cast<std::size_t>(k) * (m + 2) > payload.size())
      return;
    // Only the newest row matters, as values_ keeps one value per signal; k is at least 1 here. A
    // signal missing from later frames keeps its last value until close().
    const char* last_row = payload.data() + offset + 8 * static_cast<std::size_t>(k - 1) * (m + 2);
    for (std::uint32_t i = 0; i < m; ++i) {
      std::uint32_t signal;
      double value;
      std::memcpy(&signal, payload.data() + 16 + 4 * i, 4);
      std::memcpy(&value, last_row + 8 * (2 + i), 8);
      values_[static_cast<int>(signal)] = value;
    }
    return;
  }
  if (opcode != kOpText) return;
  // Parsing without exceptions gives a discarded value for bad text, which is no object and is
  // dropped below. An exception leaving the reader thread would end the process.
  const nlohmann::json m = nlohmann::json::parse(payload, nullptr, false);
  if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) return;
  const std::string type = m["type"];
  if (type == "model") model_ = payload;
  else if (type == "status" && m.contains("periods") && m["periods"].is_number_integer())
    periods_ = m["periods"].get<long long>();
  else if (type == "set_result" && results_.size() < 256) results_.push_back(payload);
}

bool MonitorLink::set(const std::string& param, double value) {
  int id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock ends before send_frame(), which takes the same non-recursive mutex.
    id = next_id_++;
  }
  const nlohmann::json m = {{"type", "set"}, {"id", id}, {"param", param}, {"value", value}};
  return send_frame(kOpText, m.dump());
}

bool MonitorLink::watch(const std::vector<int>& signals) {
  const nlohmann::json m = {{"type", "watch"}, {"signals", signals}};
  return send_frame(kOpText, m.dump());
}

std::map<int, double> MonitorLink::values() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

std::vector<std::string> MonitorLink::take_results() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> r;
  // The swap hands over the answers and empties the store in one step, so each is returned once.
  r.swap(results_);
  return r;
}

long long MonitorLink::periods() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return periods_;
}

std::string MonitorLink::model_message() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_;
}

}  // namespace orvel::studio

// The live monitor's server: civetweb serves the embedded page and one
// WebSocket per page; a thread of the monitor's own (the pump) drains the
// model loop's ring, hands watch lists and parameter writes to the loop and
// is the only writer on the connections. Everything here runs at normal
// priority, away from the model loop, which it never makes wait.
#include <arpa/inet.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <civetweb.h>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "assets.hpp"
#include "channel.hpp"
#include "message.hpp"
#include "orvel_monitor.h"
#include "params.hpp"
#include "pyblock.h"

namespace orvel::monitor {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
constexpr auto kStatusInterval = std::chrono::milliseconds(200);
// Samples taken from the ring per pump round: bounds what the pages receive
// (about 100,000 samples per second); beyond it the ring drops and counts.
constexpr std::size_t kSamplesPerRound = 2048;
constexpr std::uint32_t kSampleFrame = 1;  // first word of a binary frame

// Server threads run at normal priority whatever the loop's thread was given,
// and leave signals to the main thread.
void become_ordinary_thread() {
  sched_param p{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

bool same_token(const char* given, const std::string& token) {
  if (given == nullptr || std::strlen(given) != token.size()) return false;
  unsigned diff = 0;  // compares every character, so timing tells nothing
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned>(given[i] ^ token[i]);
  return diff == 0;
}

const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

struct Client {
  std::uint64_t id;
  mg_connection* conn;
  std::vector<int> watched;  // signal numbers, in the page's order
  bool greeted = false;
  // A write that timed out left a partial frame: nothing more can be sent on
  // this connection, and trying again would hold the pump once more.
  bool broken = false;
};

bool write_frame(Client& c, int opcode, const char* data, std::size_t size) {
  if (c.broken) return false;
  mg_lock_connection(c.conn);
  const int written = mg_websocket_write(c.conn, opcode, data, size);
  mg_unlock_connection(c.conn);
  if (written != static_cast<int>(size)) c.broken = true;
  return !c.broken;
}

struct PendingWrite {
  std::uint64_t client;
  Json id;  // the page's id for the write, sent back as given
  std::string path;
  ParamRef ref;
};

class Server {
 public:
  Server(const orvel_model_table* table, bool read_only) : table_(table), read_only_(read_only) {
    if (table_ == nullptr) return;
    for (int b = 0; b < table_->nblocks; ++b) {
      const orvel_block_info& info = table_->blocks[b];
      // Values as the page first sees them; the program start is the last
      // moment they can be read without racing the loop.
      std::vector<double> real, ints;
      for (int k = 0; info.real_values != nullptr && k < info.real_count; ++k)
        real.push_back(info.real_values[k]);
      for (int k = 0; info.int_values != nullptr && k < info.int_count; ++k)
        ints.push_back(info.int_values[k]);
      real.resize(static_cast<std::size_t>(std::max(info.real_count, 0)));
      ints.resize(static_cast<std::size_t>(std::max(info.int_count, 0)));
      real_values_.push_back(std::move(real));
      int_values_.push_back(std::move(ints));
    }
    for (int s = 0; s < table_->nsignals; ++s) signal_of_address_[table_->signals[s].address] = s;
  }

  int start(const char* address_port);
  void stop();
  Channel channel;

 private:
  // civetweb callbacks.
  static int on_request(mg_connection* conn, void* self);
  static int on_ws_connect(const mg_connection* conn, void* self);
  static void on_ws_ready(mg_connection* conn, void* self);
  static int on_ws_data(mg_connection* conn, int bits, char* data, std::size_t len, void* self);
  static void on_ws_close(const mg_connection* conn, void* self);

  void pump();
  void round(bool final_round);
  void handle(Client& c, const std::string& text);
  void handle_watch(Client& c, const Json& m);
  void handle_set(Client& c, const Json& m);
  void send_text(Client& c, const std::string& text);
  void send_all(const std::string& text);
  void send_set_result(Client& c, const Json& id, const std::string& path, bool ok,
                       double value, std::uint64_t from_period, const std::string& error);
  void forward_watch_list();
  void take_answers();
  void take_samples(bool all);
  std::string model_message() const;
  std::string status_message() const;
  Client* client(std::uint64_t id);

  const orvel_model_table* table_;
  const bool read_only_;
  std::string token_;
  mg_context* ctx_ = nullptr;
  int port_ = 0;
  in_addr connect_to_{};  // where the server can be reached from here
  std::thread pump_thread_;
  Clock::time_point started_ = Clock::now();

  // Shared with civetweb's threads.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::vector<std::unique_ptr<Client>> clients_;
  std::vector<std::pair<const mg_connection*, std::string>> inbox_;
  std::uint64_t next_client_ = 1;

  // The pump's own.
  std::vector<std::vector<double>> real_values_, int_values_;
  std::unordered_map<const double*, int> signal_of_address_;
  std::vector<int> watch_union_;
  bool watch_changed_ = false;
  std::uint32_t generation_ = 0;
  std::map<std::uint32_t, std::vector<int>> lists_;  // generation -> signals sampled
  std::uint64_t next_request_ = 1;
  std::map<std::uint64_t, PendingWrite> pending_;
  bool ended_ = false;
  bool wired_ = false;
  Clock::time_point last_status_{};
  std::vector<std::uint64_t> sample_buf_ = std::vector<std::uint64_t>(kSampleWords);
};

int Server::start(const char* address_port) {
  std::string address = "127.0.0.1", port = address_port;
  if (const char* colon = std::strrchr(address_port, ':')) {
    address.assign(address_port, colon);
    port = colon + 1;
  }
  in_addr parsed{};
  const bool port_ok = !port.empty() && port.size() <= 5 &&
                       port.find_first_not_of("0123456789") == std::string::npos &&
                       std::stol(port) <= 65535;
  if (!port_ok || inet_pton(AF_INET, address.c_str(), &parsed) != 1) {
    std::fprintf(stderr, "-m: \"%s\" is not [ADDRESS:]PORT (a dotted IPv4 address, a port number)\n",
                 address_port);
    return -1;
  }
  unsigned char random[16];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    std::fprintf(stderr, "-m: no random token: %s\n", std::strerror(errno));
    return -1;
  }
  for (const unsigned char b : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", b);
    token_ += hex;
  }

  const std::string listen = address + ":" + port;
  const char* options[] = {"listening_ports", listen.c_str(),
                           "num_threads", "8",
                           // A page that stops reading holds the pump this long at most.
                           "request_timeout_ms", "2000",
                           "websocket_timeout_ms", "3600000",
                           nullptr};
  mg_callbacks callbacks{};
  callbacks.init_thread = [](const mg_context*, int) -> void* {
    become_ordinary_thread();
    return nullptr;
  };
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
  char error_text[256] = "";
  mg_error_data error{};
  error.text = error_text;
  error.text_buffer_size = sizeof error_text;
  mg_init_data init{};
  init.callbacks = &callbacks;
  init.user_data = this;
  init.configuration_options = options;

  // civetweb's threads and the pump start with every signal blocked.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  mg_init_library(0);
  ctx_ = mg_start2(&init, &error);
  if (ctx_ != nullptr) {
    mg_set_request_handler(ctx_, "/", on_request, this);
    mg_set_websocket_handler(ctx_, "/ws", on_ws_connect, on_ws_ready, on_ws_data, on_ws_close,
                             this);
    pump_thread_ = std::thread([this] {
      become_ordinary_thread();
      pump();
    });
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (ctx_ == nullptr) {
    std::fprintf(stderr, "-m: cannot listen on %s: %s\n", listen.c_str(),
                 error_text[0] != '\0' ? error_text : "civetweb failed to start");
    mg_exit_library();
    return -1;
  }
  mg_server_port ports[1]{};
  port_ = mg_get_server_ports(ctx_, 1, ports) == 1 ? ports[0].port : std::stoi(port);
  connect_to_ = parsed;
  if (parsed.s_addr == htonl(INADDR_ANY)) connect_to_.s_addr = htonl(INADDR_LOOPBACK);
  std::fprintf(stderr, "monitor: http://%s:%d/?token=%s\n", address.c_str(), port_, token_.c_str());
  return 0;
}

void Server::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  pump_thread_.join();
  // civetweb's listening thread sees the stop only when its poll returns,
  // which without a connection takes up to two seconds: knock until it is gone.
  std::atomic<bool> stopped{false};
  std::thread knock([this, &stopped] {
    while (!stopped.load()) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<std::uint16_t>(port_));
      a.sin_addr = connect_to_;
      if (fd >= 0) {
        ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  mg_stop(ctx_);
  stopped.store(true);
  knock.join();
  mg_exit_library();
}

int Server::on_request(mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  const mg_request_info* ri = mg_get_request_info(conn);
  char given[80] = "";
  if (ri->query_string == nullptr ||
      mg_get_var(ri->query_string, std::strlen(ri->query_string), "token", given, sizeof given) < 0 ||
      !same_token(given, self->token_)) {
    mg_send_http_error(conn, 403, "%s", "This page needs the token of the URL the program printed.\n");
    return 403;
  }
  std::string path = ri->local_uri != nullptr ? ri->local_uri : "/";
  if (path == "/") path = "/index.html";
  for (std::size_t i = 0; i < kAssetCount; ++i) {
    const Asset& a = kAssets[i];
    if (path != a.path) continue;
    std::string body(reinterpret_cast<const char*>(a.data), a.size);
    if (path == "/index.html") {
      // The page's own files are fetched with the same token.
      for (std::size_t at; (at = body.find("@TOKEN@")) != std::string::npos;)
        body.replace(at, 7, self->token_);
    }
    mg_printf(conn,
              "HTTP/1.1 200 OK\r\nContent-Type: %s; charset=utf-8\r\nContent-Length: %zu\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\n",
              a.mime, body.size());
    mg_write(conn, body.data(), body.size());
    return 200;
  }
  mg_send_http_error(conn, 404, "%s", "Not found.\n");
  return 404;
}

// A page on another site must not drive the model: the upgrade needs the
// token and an Origin that is the page's own (the host it asked for).
int Server::on_ws_connect(const mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  const mg_request_info* ri = mg_get_request_info(conn);
  char given[80] = "";
  if (ri->query_string == nullptr ||
      mg_get_var(ri->query_string, std::strlen(ri->query_string), "token", given, sizeof given) < 0 ||
      !same_token(given, self->token_))
    return 1;
  const char* origin = mg_get_header(conn, "Origin");
  const char* host = mg_get_header(conn, "Host");
  if (origin == nullptr || host == nullptr || std::string(origin) != std::string("http://") + host)
    return 1;
  return 0;
}

void Server::on_ws_ready(mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    auto c = std::make_unique<Client>();
    c->id = self->next_client_++;
    c->conn = conn;
    self->clients_.push_back(std::move(c));
  }
  self->wake_.notify_all();
}

int Server::on_ws_data(mg_connection* conn, int bits, char* data, std::size_t len, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  const int opcode = bits & 0xf;
  if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
  if (opcode == MG_WEBSOCKET_OPCODE_TEXT) {
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->inbox_.emplace_back(conn, std::string(data, len));
    }
    self->wake_.notify_all();
  }
  return 1;
}

void Server::on_ws_close(const mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  std::lock_guard<std::mutex> lock(self->mutex_);  // the pump never writes on it again
  auto& cs = self->clients_;
  cs.erase(std::remove_if(cs.begin(), cs.end(), [&](const auto& c) { return c->conn == conn; }),
           cs.end());
  // civetweb may give a later connection the same address.
  auto& in = self->inbox_;
  in.erase(std::remove_if(in.begin(), in.end(), [&](const auto& m) { return m.first == conn; }),
           in.end());
  self->watch_changed_ = true;
}

void Server::pump() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait_for(lock, kPumpInterval);
    const bool final_round = stopping_;
    round(final_round);
    if (final_round) break;
  }
  for (auto& c : clients_) write_frame(*c, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, "\x03\xe8", 2);
}

Client* Server::client(std::uint64_t id) {
  for (auto& c : clients_)
    if (c->id == id) return c.get();
  return nullptr;
}

// One round of the pump, with mutex_ held.
void Server::round(bool final_round) {
  if (final_round) ended_ = true;
  // Pages greeted before the first period learn the blocks' wiring now.
  if (!wired_ && channel.periods.load(std::memory_order_acquire) > 0) {
    wired_ = true;
    send_all(model_message());
  }
  for (auto& c : clients_) {
    if (c->greeted) continue;
    c->greeted = true;
    send_text(*c, model_message());
    send_text(*c, status_message());
  }
  auto inbox = std::move(inbox_);
  inbox_.clear();
  for (auto& [conn, text] : inbox)
    for (auto& c : clients_)
      if (c->conn == conn) handle(*c, text);
  if (watch_changed_) forward_watch_list();
  take_answers();
  take_samples(final_round);
  const auto now = Clock::now();
  if (final_round || now - last_status_ >= kStatusInterval) {
    last_status_ = now;
    if (final_round) {
      for (auto& [request, w] : pending_)
        if (Client* c = client(w.client))
          send_set_result(*c, w.id, w.path, false, 0, 0, "the run has ended");
      pending_.clear();
    }
    send_all(status_message());
  }
}

void Server::send_text(Client& c, const std::string& text) {
  write_frame(c, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
}

void Server::send_all(const std::string& text) {
  for (auto& c : clients_)
    if (c->greeted) send_text(*c, text);
}

void Server::handle(Client& c, const std::string& text) {
  const auto m = parse_message(text);
  const Json* type = m ? &(*m)["type"] : nullptr;
  if (type == nullptr || !type->is_string())
    return send_text(c, error_message(R"(a message is a JSON object with a "type")"));
  const std::string& kind = type->get_ref<const std::string&>();
  if (kind == "watch") return handle_watch(c, *m);
  if (kind == "set") return handle_set(c, *m);
  send_text(c, error_message("unknown message type \"" + kind + "\""));
}

void Server::handle_watch(Client& c, const Json& m) {
  auto error = [&](const std::string& why) { send_text(c, error_message(why)); };
  const auto s = m.find("signals");
  if (s == m.end() || !s->is_array())
    return error("watch needs \"signals\": a list of signal numbers");
  const int nsignals = table_ != nullptr ? table_->nsignals : 0;
  std::vector<int> wanted;
  for (const Json& item : *s) {
    if (!item.is_number()) return error("watch needs \"signals\": a list of signal numbers");
    const double x = item.get<double>();
    if (!(x >= 0 && x < nsignals) || x != static_cast<int>(x))
      return error("no signal number " + item.dump());
    if (std::find(wanted.begin(), wanted.end(), static_cast<int>(x)) == wanted.end())
      wanted.push_back(static_cast<int>(x));
  }
  std::set<int> all(wanted.begin(), wanted.end());
  for (auto& other : clients_)
    if (other.get() != &c) all.insert(other->watched.begin(), other->watched.end());
  if (all.size() > kMaxWatched)
    return error("at most " + std::to_string(kMaxWatched) + " signals are watched at once, by all pages together");
  c.watched = std::move(wanted);
  watch_changed_ = true;
}

void Server::send_set_result(Client& c, const Json& id, const std::string& path, bool ok,
                             double value, std::uint64_t from_period, const std::string& error) {
  Json r;
  r["type"] = "set_result";
  r["id"] = id;
  r["param"] = path;
  r["ok"] = ok;
  if (ok) {
    r["value"] = number(value);
    r["from_period"] = from_period;
  } else {
    r["error"] = error;
  }
  send_text(c, dump(r));
}

void Server::handle_set(Client& c, const Json& m) {
  // The id is returned as the page gave it; only strings and numbers are
  // kept, so that a page cannot make the answer large.
  Json id;
  if (auto i = m.find("id"); i != m.end() && (i->is_string() || i->is_number())) id = *i;
  const auto p = m.find("param");
  const auto v = m.find("value");
  const std::string path = p != m.end() && p->is_string() ? p->get<std::string>() : "";
  auto refuse = [&](const std::string& why) { send_set_result(c, id, path, false, 0, 0, why); };
  if (read_only_) return refuse("read-only monitor (-M): no parameter writes");
  if (table_ == nullptr) return refuse("the model has no table: its parameters are unknown");
  if (p == m.end() || !p->is_string()) return refuse("set needs \"param\": BLOCK.NAME");
  if (v == m.end() || !v->is_number()) return refuse("set needs \"value\": a number");
  if (ended_) return refuse("the run has ended");
  const double value = v->get<double>();
  ParamRef ref;
  std::string why;
  if (!resolve_param(*table_, path, ref, why)) return refuse(why);
  const orvel_block_info& b = table_->blocks[ref.block];
  if (!(why = write_refusal(b, ref.is_int, ref.position)).empty()) return refuse(why);
  if (!(why = value_refusal(ref.is_int, value)).empty()) return refuse(why);
  if (ref.is_int ? b.int_values == nullptr : b.real_values == nullptr)
    return refuse("the table gives no values for this block");
  if (pending_.size() >= kQueueSlots) return refuse("too many writes waiting: try again");
  Command cmd;
  cmd.kind = Command::Kind::kSet;
  cmd.request = next_request_++;
  cmd.value = value;
  if (ref.is_int) cmd.int_target = &b.int_values[ref.position];
  else cmd.real_target = &b.real_values[ref.position];
  if (!channel.commands.push(cmd)) return refuse("too many writes waiting: try again");
  pending_[cmd.request] = PendingWrite{c.id, id, path, ref};
}

void Server::forward_watch_list() {
  std::set<int> all;
  for (auto& c : clients_) all.insert(c->watched.begin(), c->watched.end());
  std::vector<int> list(all.begin(), all.end());
  if (list == watch_union_) {
    watch_changed_ = false;
    return;
  }
  Command cmd;
  cmd.kind = Command::Kind::kWatch;
  cmd.generation = generation_ + 1;
  cmd.count = static_cast<std::uint32_t>(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) cmd.signals[i] = table_->signals[list[i]].address;
  if (!channel.commands.push(cmd)) return;  // full: next round
  generation_ = cmd.generation;
  lists_[generation_] = list;
  watch_union_ = std::move(list);
  watch_changed_ = false;
  // Samples of lists older than the two last ones can no longer be in the ring
  // once the loop took the newer list; keep a few for the samples in flight.
  while (lists_.size() > 8) lists_.erase(lists_.begin());
}

void Server::take_answers() {
  Answer a;
  while (channel.answers.pop(a)) {
    const auto it = pending_.find(a.request);
    if (it == pending_.end()) continue;
    const PendingWrite w = it->second;
    pending_.erase(it);
    auto& values = w.ref.is_int ? int_values_[w.ref.block] : real_values_[w.ref.block];
    values[w.ref.position] = a.value;
    if (Client* c = client(w.client)) send_set_result(*c, w.id, w.path, true, a.value, a.after_period + 1, "");
    Json u;
    u["type"] = "param";
    u["param"] = w.path;
    u["value"] = number(a.value);
    send_all(dump(u));
  }
}

// Binary frame, little-endian: u32 kind (1), u32 m (signals), u32 k (samples),
// u32 0; m u32 signal numbers, padded with a u32 0 to 8 bytes; then k rows of
// m + 2 doubles: period number, model time, the m values.
void Server::take_samples(bool all) {
  struct Part {
    std::vector<std::uint32_t> signals;
    std::vector<double> rows;
    std::uint32_t generation = 0;
    std::vector<int> positions;
  };
  std::map<std::uint64_t, Part> parts;  // per client
  std::size_t taken = 0;
  auto flush = [&](Client& c, Part& p) {
    if (p.rows.empty()) return;
    const std::uint32_t m = static_cast<std::uint32_t>(p.signals.size());
    const std::uint32_t k = static_cast<std::uint32_t>(p.rows.size() / (m + 2));
    std::vector<std::uint32_t> head = {kSampleFrame, m, k, 0};
    head.insert(head.end(), p.signals.begin(), p.signals.end());
    if (head.size() % 2 != 0) head.push_back(0);
    std::string frame(reinterpret_cast<const char*>(head.data()), head.size() * 4);
    frame.append(reinterpret_cast<const char*>(p.rows.data()), p.rows.size() * sizeof(double));
    write_frame(c, MG_WEBSOCKET_OPCODE_BINARY, frame.data(), frame.size());
    p.rows.clear();
  };
  while (all || taken < kSamplesPerRound) {
    const std::size_t n = channel.samples.pop(sample_buf_.data());
    if (n == 0) break;
    ++taken;
    const auto gen = static_cast<std::uint32_t>(sample_buf_[2]);
    const auto list = lists_.find(gen);
    if (list == lists_.end()) continue;
    for (auto& c : clients_) {
      if (!c->greeted || c->broken || c->watched.empty()) continue;
      Part& p = parts[c->id];
      if (p.rows.empty() || p.generation != gen) {
        flush(*c, p);
        p.generation = gen;
        p.signals.clear();
        p.positions.clear();
        for (const int s : c->watched) {
          const auto at = std::find(list->second.begin(), list->second.end(), s);
          if (at == list->second.end()) continue;  // not yet sampled
          p.signals.push_back(static_cast<std::uint32_t>(s));
          p.positions.push_back(static_cast<int>(at - list->second.begin()));
        }
      }
      if (p.signals.empty()) continue;
      p.rows.push_back(static_cast<double>(sample_buf_[0]));
      p.rows.push_back(from_bits(sample_buf_[1]));
      for (const int pos : p.positions) {
        const std::size_t w = kSampleHeaderWords + static_cast<std::size_t>(pos);
        p.rows.push_back(w < n ? from_bits(sample_buf_[w]) : 0.0);
      }
    }
  }
  for (auto& c : clients_)
    if (auto p = parts.find(c->id); p != parts.end()) flush(*c, p->second);
}

std::string Server::status_message() const {
  const std::uint64_t periods = channel.periods.load(std::memory_order_acquire);
  Json s;
  s["type"] = "status";
  s["state"] = ended_ ? "ended" : periods == 0 ? "init" : "running";
  s["periods"] = periods;
  s["t"] = number(from_bits(channel.time_bits.load(std::memory_order_relaxed)));
  s["wall"] = number(std::chrono::duration<double>(Clock::now() - started_).count());
  s["dropped"] = channel.samples.dropped();
  return dump(s);
}

std::string Server::model_message() const {
  Json s;
  s["type"] = "model";
  s["table"] = table_ != nullptr;
  s["model"] = table_ != nullptr ? text_or_empty(table_->model) : "";
  s["tsamp"] = number(table_ != nullptr ? table_->tsamp : get_Tsamp());
  s["read_only"] = read_only_;
  s["max_watched"] = kMaxWatched;
  // Where the period's sample is taken: after the module's outer pass when
  // the module says so, else after the period.
  s["sample_point"] =
      channel.sampled_by_module.load(std::memory_order_relaxed) ? "outer_pass" : "period_end";
  Json& signals = s["signals"] = Json::array();
  const int nsignals = table_ != nullptr ? table_->nsignals : 0;
  for (int i = 0; i < nsignals; ++i) signals.push_back(text_or_empty(table_->signals[i].name));
  Json& blocks = s["blocks"] = Json::array();
  // The records' wiring is complete once a period has run.
  const bool wired = channel.periods.load(std::memory_order_acquire) > 0;
  auto wiring = [&](void** ptrs, int n) {
    Json w = Json::array();
    for (int i = 0; ptrs != nullptr && i < n; ++i) {
      const auto it = signal_of_address_.find(static_cast<const double*>(ptrs[i]));
      w.push_back(it != signal_of_address_.end() ? Json(it->second) : Json(nullptr));
    }
    return w;
  };
  for (int b = 0; table_ != nullptr && b < table_->nblocks; ++b) {
    const orvel_block_info& info = table_->blocks[b];
    Json block;
    block["name"] = text_or_empty(info.name);
    block["type"] = text_or_empty(info.type);
    block["str"] = text_or_empty(info.str);
    if (wired && info.record != nullptr) {
      block["inputs"] = wiring(info.record->u, info.record->nin);
      block["outputs"] = wiring(info.record->y, info.record->nout);
      block["continuous_state"] = info.record->nx != nullptr && info.record->nx[0] > 0;
    }
    Json& params = block["params"] = Json::array();
    for (const bool is_int : {false, true}) {
      const int count = is_int ? info.int_count : info.real_count;
      for (int k = 0; k < count; ++k) {
        Json p;
        p["name"] = param_name(info, is_int, k);
        p["kind"] = is_int ? "int" : "real";
        p["position"] = k;
        p["value"] = number(is_int ? int_values_[b][k] : real_values_[b][k]);
        p["writable"] = write_refusal(info, is_int, k).empty() && !read_only_;
        params.push_back(std::move(p));
      }
    }
    blocks.push_back(std::move(block));
  }
  return dump(s);
}

Server* g_server = nullptr;

}  // namespace
}  // namespace orvel::monitor

extern "C" int orvel_monitor_start(const char* address_port, int read_only,
                                   const orvel_model_table* table) {
  using orvel::monitor::Server;
  auto server = std::make_unique<Server>(table, read_only != 0);
  if (server->start(address_port) != 0) return -1;
  orvel::monitor::g_server = server.release();
  orvel::monitor::g_loop_channel = &orvel::monitor::g_server->channel;
  return 0;
}

extern "C" void orvel_monitor_stop(void) {
  if (orvel::monitor::g_server == nullptr) return;
  orvel::monitor::g_loop_channel = nullptr;
  orvel::monitor::g_server->stop();
  delete orvel::monitor::g_server;
  orvel::monitor::g_server = nullptr;
}

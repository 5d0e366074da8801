// The live monitor's server: civetweb serves the embedded page and does the
// WebSocket handshake; each page's frames are then read by the server
// itself on the connection's civetweb thread (connection.hpp). A thread of
// the monitor's own (the pump) drains the model loop's ring, hands watch
// lists and parameter writes to the loop and sends the pages their data,
// without holding the server's lock while it writes. Everything here runs
// at normal priority, away from the model loop, which it never makes wait.
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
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
#include "blocks.h"
#include "channel.hpp"
#include "connection.hpp"
#include "message.hpp"
#include "orvel_monitor.h"
#include "params.hpp"
#include "pyblock.h"
#include "reach.hpp"

namespace orvel::monitor {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPumpInterval = std::chrono::milliseconds(20);
constexpr auto kStatusInterval = std::chrono::milliseconds(200);
// Samples taken from the ring per pump round: bounds what the pages receive
// (about 100,000 samples per second); beyond it the ring drops and counts.
constexpr std::size_t kSamplesPerRound = 2048;
constexpr std::uint32_t kSampleFrame = 1;  // first word of a binary frame
// Pages (or scripts) connected at once; each holds one of civetweb's
// threads, and one more thread is kept for loading pages and for answering
// the upgrades beyond the limit.
constexpr int kMaxPages = 7;
constexpr int kServerThreads = kMaxPages + 1;

// Server threads run at normal priority whatever the loop's thread was given,
// and leave signals to the main thread.
void become_ordinary_thread() {
  // SCHED_OTHER takes only priority 0, which the zeroed struct gives. The call is needed because a
  // new thread inherits its creator's policy by default.
  sched_param p{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

// Null, which stands for a missing token, and a wrong length are refused before the characters are
// compared.
bool same_token(const char* given, const std::string& token) {
  if (given == nullptr || std::strlen(given) != token.size()) return false;
  unsigned diff = 0;  // compares every character, so timing tells nothing
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned>(given[i] ^ token[i]);
  return diff == 0;
}

const char* text_or_empty(const char* s) { return s != nullptr ? s : ""; }

// Answers a request with a status and one line of text, then closes.
void answer(const mg_connection* conn, int status, const char* reason, const char* text) {
  // civetweb hands the upgrade's connection as const; writing the answer is
  // what it leaves to the handler that refuses.
  auto* c = const_cast<mg_connection*>(conn);
  mg_printf(c,
            "HTTP/1.1 %d %s\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: %zu\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n%s",
            status, reason, std::strlen(text), text);
}

struct Client {
  Client(std::uint64_t i, int fd) : id(i), link(fd) {}
  const std::uint64_t id;
  Connection link;
  // The pump's own.
  std::vector<int> watched;  // signal numbers, in the page's order
  bool greeted = false;
};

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
    names_ = std::make_unique<names::ParamIndex>(*table_);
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

  ~Server() {
    if (stop_fd_ >= 0) ::close(stop_fd_);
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
  void round(bool final_round, const std::vector<std::pair<std::uint64_t, std::string>>& inbox);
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
  bool answered_host(const mg_connection* conn) const;
  void print_reach(const std::string& address);

  const orvel_model_table* table_;
  std::unique_ptr<names::ParamIndex> names_;  // with the table
  const bool read_only_;
  std::string token_;
  mg_context* ctx_ = nullptr;
  int port_ = 0;
  in_addr connect_to_{};  // where the server can be reached from here
  Reach reach_;
  // Set once reach_ is written, after civetweb's threads have started: until
  // then no request is answered (none can carry the token before the URL
  // is printed).
  std::atomic<bool> reach_known_{false};
  std::thread pump_thread_;
  Clock::time_point started_ = Clock::now();
  // Readable once the pump has ended: every page's reader ends at once.
  int stop_fd_ = -1;

  // Shared with civetweb's threads.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool roster_changed_ = false;
  std::vector<std::shared_ptr<Client>> clients_;
  std::vector<std::pair<std::uint64_t, std::string>> inbox_;  // client id, message
  std::uint64_t next_client_ = 1;
  std::atomic<int> pages_{0};  // upgrades accepted and not yet closed

  // The pump's own.
  std::vector<std::shared_ptr<Client>> roster_;  // the clients as of this round
  // The pump's own.
  std::vector<std::vector<double>> real_values_, int_values_;
  // Filled in the constructor and only read later; it turns the pointers in a block's record into
  // signal numbers.
  std::unordered_map<const double*, int> signal_of_address_;
  // The sorted signals of the last list queued for the loop.
  std::vector<int> watch_union_;
  // Also set by on_ws_close on a civetweb thread, under mutex_. It stays true while the command
  // queue is full, which makes the next round try again.
  bool watch_changed_ = false;
  // Number of the last list queued; the first one is 1.
  std::uint32_t generation_ = 0;
  std::map<std::uint32_t, std::vector<int>> lists_;  // generation -> signals sampled
  // Matches an answer to its entry in pending_. The page's own id cannot serve, since two pages
  // may use the same one.
  std::uint64_t next_request_ = 1;
  std::map<std::uint64_t, PendingWrite> pending_;
  // Set in the final round, before messages are handled, so that writes arriving that late are
  // refused.
  bool ended_ = false;
  // Set once the model message with the wiring has gone to the pages already greeted.
  bool wired_ = false;
  Clock::time_point last_status_{};
  // Room for the largest sample: 3 header words and 64 values, 67 words.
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

  stop_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) {
    std::fprintf(stderr, "-m: %s\n", std::strerror(errno));
    return -1;
  }
  const std::string listen = address + ":" + port;
  const std::string threads = std::to_string(kServerThreads);
  const char* options[] = {"listening_ports", listen.c_str(),
                           "num_threads", threads.c_str(),
                           // A client that is slow to send its request holds a thread this long at most.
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
  print_reach(address);
  return 0;
}

// One line per URL that opens the page (the first one opens it on this
// machine), and a warning when the page can be reached from the network.
void Server::print_reach(const std::string& address) {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (address == "0.0.0.0" && getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
      if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN];
      const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
      if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text) != nullptr) addresses.push_back(text);
    }
    freeifaddrs(list);
  }
  char host_name[256] = "";
  if (gethostname(host_name, sizeof host_name - 1) != 0) host_name[0] = '\0';
  reach_ = reach_of(address, port_, addresses, host_name);
  reach_known_.store(true, std::memory_order_release);
  for (const auto& url : reach_.urls)
    std::fprintf(stderr, "monitor: %s?token=%s\n", url.c_str(), token_.c_str());
  if (reach_.from_network)
    std::fprintf(stderr,
                 "monitor: warning: the page is reachable from the network (%s): whoever has its "
                 "URL can watch the model%s\n",
                 address.c_str(),
                 read_only_ ? "" : " and change its parameters (-M makes the monitor read-only)");
}

// Only requests for the addresses the server listens on, by address or by
// this machine's names: a page of another site that rebinds its own name to
// this machine gets nothing.
bool Server::answered_host(const mg_connection* conn) const {
  return reach_known_.load(std::memory_order_acquire) &&
         host_is_answered(reach_, mg_get_header(conn, "Host"));
}

void Server::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  pump_thread_.join();
  // Every page's reader ends now, whether or not its page answers the close.
  const std::uint64_t one = 1;
  if (::write(stop_fd_, &one, sizeof one) != static_cast<ssize_t>(sizeof one)) std::abort();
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
  if (!self->answered_host(conn)) {
    answer(conn, 403, "Forbidden", "This server answers only for the addresses it listens on.\n");
    return 403;
  }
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
// token and an Origin that is the page's own (the host it asked for, which
// must be one the server listens on).
int Server::on_ws_connect(const mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  const mg_request_info* ri = mg_get_request_info(conn);
  char given[80] = "";
  if (ri->query_string == nullptr ||
      mg_get_var(ri->query_string, std::strlen(ri->query_string), "token", given, sizeof given) < 0 ||
      !same_token(given, self->token_)) {
    answer(conn, 403, "Forbidden", "This connection needs the token of the URL the program printed.\n");
    return 1;
  }
  const char* origin = mg_get_header(conn, "Origin");
  const char* host = mg_get_header(conn, "Host");
  if (!self->answered_host(conn) || origin == nullptr ||
      std::string(origin) != std::string("http://") + host) {
    answer(conn, 403, "Forbidden", "This connection must come from the monitor's own page.\n");
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    if (self->stopping_) {
      answer(conn, 503, "Service Unavailable", "The run has ended.\n");
      return 1;
    }
  }
  if (self->pages_.fetch_add(1) >= kMaxPages) {
    self->pages_.fetch_sub(1);
    const std::string text = "At most " + std::to_string(kMaxPages) +
                             " pages or scripts are connected at once: close one and try again.\n";
    answer(conn, 503, "Service Unavailable", text.c_str());
    return 1;
  }
  // Marks the connection as counted, for on_ws_close.
  mg_set_user_connection_data(const_cast<mg_connection*>(conn), self);
  return 0;
}

// Runs on the connection's civetweb thread for the connection's whole life.
void Server::on_ws_ready(mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  const mg_request_info* ri = mg_get_request_info(conn);
  const int fd = find_socket(ri->remote_addr, ri->remote_port, self->port_);
  if (fd < 0) return;  // civetweb goes on, and on_ws_data closes it
  std::shared_ptr<Client> c;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    c = std::make_shared<Client>(self->next_client_++, fd);
    self->clients_.push_back(c);
    self->roster_changed_ = true;
  }
  self->wake_.notify_all();
  c->link.serve(self->stop_fd_, [self, id = c->id](std::string&& text) {
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->inbox_.emplace_back(id, std::move(text));
    }
    self->wake_.notify_all();
  });
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    auto& cs = self->clients_;
    cs.erase(std::remove(cs.begin(), cs.end(), c), cs.end());
    self->roster_changed_ = true;
  }
  self->wake_.notify_all();
}

// Frames civetweb reads itself come only after the server's reader has
// ended: the connection is over.
int Server::on_ws_data(mg_connection*, int, char*, std::size_t, void*) { return 0; }

void Server::on_ws_close(const mg_connection* conn, void* self_ptr) {
  auto* self = static_cast<Server*>(self_ptr);
  if (mg_get_user_connection_data(conn) != self) return;
  self->pages_.fetch_sub(1);
  mg_set_user_connection_data(const_cast<mg_connection*>(conn), nullptr);
}

void Server::pump() {
  for (;;) {
    std::vector<std::pair<std::uint64_t, std::string>> inbox;
    bool final_round;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, kPumpInterval);
      final_round = stopping_;
      if (roster_changed_) {
        // Clients keep their pump state: the roster holds the same objects.
        roster_ = clients_;
        roster_changed_ = false;
        watch_changed_ = true;
      }
      inbox = std::move(inbox_);
      inbox_.clear();
    }
    // Without the lock: a slow page holds the pump, never civetweb's threads.
    round(final_round, inbox);
    if (final_round) break;
  }
  for (auto& c : roster_) c->link.send_close(websocket::kNormal, "the run has ended");
}

Client* Server::client(std::uint64_t id) {
  for (auto& c : roster_)
    if (c->id == id) return c.get();
  return nullptr;
}

// One round of the pump.
void Server::round(bool final_round, const std::vector<std::pair<std::uint64_t, std::string>>& inbox) {
  if (final_round) ended_ = true;
  // Pages greeted before the first period learn the blocks' wiring now.
  if (!wired_ && channel.periods.load(std::memory_order_acquire) > 0) {
    wired_ = true;
    send_all(model_message());
  }
  for (auto& c : roster_) {
    if (c->greeted) continue;
    c->greeted = true;
    send_text(*c, model_message());
    send_text(*c, status_message());
  }
  for (auto& [id, text] : inbox)
    if (Client* c = client(id)) handle(*c, text);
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

void Server::send_text(Client& c, const std::string& text) { c.link.send(websocket::kText, text); }

void Server::send_all(const std::string& text) {
  for (auto& c : roster_)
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
  for (auto& other : roster_)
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
  if (!names_->resolve(path, ref, why)) return refuse(why);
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
  cmd.dispatcher = orvel_find_dispatcher(b.type);
  cmd.record = b.record;
  if (!channel.commands.push(cmd)) return refuse("too many writes waiting: try again");
  pending_[cmd.request] = PendingWrite{c.id, id, path, ref};
}

void Server::forward_watch_list() {
  std::set<int> all;
  for (auto& c : roster_) all.insert(c->watched.begin(), c->watched.end());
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
    Client* c = client(w.client);
    if (a.refused) {
      if (c != nullptr) send_set_result(*c, w.id, w.path, false, 0, 0, a.reason);
      continue;
    }
    auto& values = w.ref.is_int ? int_values_[w.ref.block] : real_values_[w.ref.block];
    values[w.ref.position] = a.value;
    if (c != nullptr) send_set_result(*c, w.id, w.path, true, a.value, a.after_period + 1, "");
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
    c.link.send(websocket::kBinary, frame);
    p.rows.clear();
  };
  while (all || taken < kSamplesPerRound) {
    const std::size_t n = channel.samples.pop(sample_buf_.data());
    if (n == 0) break;
    ++taken;
    const auto gen = static_cast<std::uint32_t>(sample_buf_[2]);
    const auto list = lists_.find(gen);
    if (list == lists_.end()) continue;
    for (auto& c : roster_) {
      if (!c->greeted || c->watched.empty() || !c->link.usable()) continue;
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
  for (auto& c : roster_)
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

// Owns the running server; null when there is none, which makes orvel_monitor_stop a plain return.
Server* g_server = nullptr;

}  // namespace
}  // namespace orvel::monitor

// Must come before the model loop starts, because the loop's pointer to the channel is set here
// without a lock. On failure the unique_ptr frees the server and both globals stay null.
extern "C" int orvel_monitor_start(const char* address_port, int read_only,
                                   const orvel_model_table* table) {
  using orvel::monitor::Server;
  auto server = std::make_unique<Server>(table, read_only != 0);
  if (server->start(address_port) != 0) return -1;
  orvel::monitor::g_server = server.release();
  orvel::monitor::g_loop_channel = &orvel::monitor::g_server->channel;
  return 0;
}

// Must come after the model loop has ended: the channel lives inside the server deleted here. The
// end pass may still run before it, with the pages connected.
extern "C" void orvel_monitor_stop(void) {
  if (orvel::monitor::g_server == nullptr) return;
  orvel::monitor::g_loop_channel = nullptr;
  orvel::monitor::g_server->stop();
  delete orvel::monitor::g_server;
  orvel::monitor::g_server = nullptr;
}

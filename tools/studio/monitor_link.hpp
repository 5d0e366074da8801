// The studio's connection to the monitor of the model program it runs: the
// page's live writes go through it, and it keeps the latest value of the
// signals the page hovers, so the page never talks to another origin.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

struct mg_connection;

namespace orvel::studio {

class MonitorLink {
 public:
  MonitorLink() = default;
  ~MonitorLink() { close(); }
  MonitorLink(const MonitorLink&) = delete;
  MonitorLink& operator=(const MonitorLink&) = delete;

  // `url` is the line the program printed: http://HOST:PORT/?token=T.
  bool open(const std::string& url, std::string& error);
  void close();
  bool connected() const;

  // Sends {"type":"set","param":P,"value":V}; the answer arrives as a
  // set_result message, kept for results().
  bool set(const std::string& param, double value);
  // Watches these signals (by number in the model table) from now on.
  bool watch(const std::vector<int>& signals);

  // Latest value of every watched signal, and the set_result answers
  // received since the last call (JSON texts).
  std::map<int, double> values() const;
  std::vector<std::string> take_results();
  std::string model_message() const;  // the monitor's `model` message, "" before it

 private:
  static int on_data(mg_connection* conn, int bits, char* data, std::size_t len, void* self);
  static void on_close(const mg_connection* conn, void* self);
  bool send_text(const std::string& text);

  mutable std::mutex mutex_;
  mg_connection* conn_ = nullptr;
  bool open_ = false;
  int next_id_ = 1;
  std::map<int, double> values_;
  std::vector<std::string> results_;
  std::string model_;
  std::string text_buffer_;  // a text message arriving in fragments
};

}  // namespace orvel::studio

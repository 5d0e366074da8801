// The studio's connection to the monitor of the model program it runs: the
// page's live writes go through it, and it keeps the latest value of the
// signals the page hovers, so the page never talks to another origin. A
// WebSocket client of its own (RFC 6455: masked frames, a Host header with
// the port), over loopback to the program the studio started.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::studio {

class MonitorLink {
 public:
  MonitorLink() = default;
  ~MonitorLink() { close(); }
  MonitorLink(const MonitorLink&) = delete;
  MonitorLink& operator=(const MonitorLink&) = delete;

  // `url` is the line the program printed: http://127.0.0.1:PORT/?token=T.
  bool open(const std::string& url, std::string& error);
  void close();
  bool connected() const;

  // Sends {"type":"set","param":P,"value":V}; the answer arrives as a
  // set_result message, kept for take_results().
  bool set(const std::string& param, double value);
  // Watches these signals (by number in the model table) from now on.
  bool watch(const std::vector<int>& signals);

  // Latest value of every watched signal, and the set_result answers
  // received since the last call (JSON texts).
  std::map<int, double> values() const;
  std::vector<std::string> take_results();
  std::string model_message() const;  // the monitor's `model` message, "" before it
  long long periods() const;          // periods run, from the monitor's last status; -1 before one

 private:
  void read_frames();
  void take_message(int opcode, const std::string& payload);
  bool send_frame(int opcode, const std::string& payload);

  mutable std::mutex mutex_;
  std::mutex write_mutex_;
  int fd_ = -1;
  bool open_ = false;
  int next_id_ = 1;
  std::thread reader_;
  std::map<int, double> values_;
  std::vector<std::string> results_;
  std::string model_;
  long long periods_ = -1;
};

}  // namespace orvel::studio

#include "monitor_link.hpp"

#include <civetweb.h>

#include <cstdint>
#include <cstring>

#include <nlohmann/json.hpp>

namespace orvel::studio {

namespace {

constexpr std::uint32_t kSampleFrame = 1;
constexpr std::size_t kMaxText = 4 << 20;  // the model message of a large model

bool parse_url(const std::string& url, std::string& host, int& port, std::string& token) {
  const std::string scheme = "http://";
  if (url.rfind(scheme, 0) != 0) return false;
  const std::size_t colon = url.find(':', scheme.size());
  const std::size_t slash = url.find('/', scheme.size());
  if (colon == std::string::npos || slash == std::string::npos || colon > slash) return false;
  host = url.substr(scheme.size(), colon - scheme.size());
  try {
    port = std::stoi(url.substr(colon + 1, slash - colon - 1));
  } catch (const std::exception&) {
    return false;
  }
  const std::size_t t = url.find("token=", slash);
  if (t == std::string::npos) return false;
  token = url.substr(t + 6);
  return !token.empty() && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

bool MonitorLink::open(const std::string& url, std::string& error) {
  close();
  std::string host, token;
  int port = 0;
  if (!parse_url(url, host, port, token)) {
    error = "not a monitor address: " + url;
    return false;
  }
  if (host == "0.0.0.0") host = "127.0.0.1";
  const std::string path = "/ws?token=" + token;
  // civetweb's client names the host without the port in its Host header;
  // the monitor compares the Origin with that.
  const std::string origin = "http://" + host;
  char text[256] = "";
  mg_connection* conn = mg_connect_websocket_client(host.c_str(), port, 0, text, sizeof text,
                                                    path.c_str(), origin.c_str(), on_data,
                                                    on_close, this);
  if (conn == nullptr) {
    error = std::string("cannot reach the monitor: ") + text;
    return false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  conn_ = conn;
  open_ = true;
  return true;
}

void MonitorLink::close() {
  mg_connection* conn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    conn = conn_;
    conn_ = nullptr;
    open_ = false;
    values_.clear();
    model_.clear();
  }
  if (conn != nullptr) mg_close_connection(conn);
}

bool MonitorLink::connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_;
}

bool MonitorLink::send_text(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_ || conn_ == nullptr) return false;
  return mg_websocket_client_write(conn_, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size()) > 0;
}

bool MonitorLink::set(const std::string& param, double value) {
  int id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = next_id_++;
  }
  const nlohmann::json m = {{"type", "set"}, {"id", id}, {"param", param}, {"value", value}};
  return send_text(m.dump());
}

bool MonitorLink::watch(const std::vector<int>& signals) {
  const nlohmann::json m = {{"type", "watch"}, {"signals", signals}};
  return send_text(m.dump());
}

std::map<int, double> MonitorLink::values() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

std::vector<std::string> MonitorLink::take_results() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> r;
  r.swap(results_);
  return r;
}

std::string MonitorLink::model_message() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return model_;
}

int MonitorLink::on_data(mg_connection*, int bits, char* data, std::size_t len, void* self_ptr) {
  auto* self = static_cast<MonitorLink*>(self_ptr);
  const int opcode = bits & 0x0f;
  const bool fin = (bits & 0x80) != 0;
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) {
    self->open_ = false;
    return 0;
  }
  if (opcode == MG_WEBSOCKET_OPCODE_BINARY && len >= 16) {
    std::uint32_t head[4];
    std::memcpy(head, data, sizeof head);
    const std::uint32_t m = head[1], k = head[2];
    const std::size_t offset = 16 + 4 * (m + (m % 2));
    if (head[0] != kSampleFrame || m > 4096 || k == 0 ||
        offset + 8 * static_cast<std::size_t>(k) * (m + 2) > len)
      return 1;
    const char* last_row = data + offset + 8 * static_cast<std::size_t>(k - 1) * (m + 2);
    for (std::uint32_t i = 0; i < m; ++i) {
      std::uint32_t signal;
      double value;
      std::memcpy(&signal, data + 16 + 4 * i, 4);
      std::memcpy(&value, last_row + 8 * (2 + i), 8);
      self->values_[static_cast<int>(signal)] = value;
    }
    return 1;
  }
  if (opcode == MG_WEBSOCKET_OPCODE_TEXT || opcode == MG_WEBSOCKET_OPCODE_CONTINUATION) {
    if (self->text_buffer_.size() + len > kMaxText) {
      self->text_buffer_.clear();
      return 1;
    }
    self->text_buffer_.append(data, len);
    if (!fin) return 1;
    std::string text;
    text.swap(self->text_buffer_);
    const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
    if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) return 1;
    const std::string type = m["type"];
    if (type == "model") self->model_ = text;
    else if (type == "set_result" && self->results_.size() < 256) self->results_.push_back(text);
  }
  return 1;
}

void MonitorLink::on_close(const mg_connection*, void* self_ptr) {
  auto* self = static_cast<MonitorLink*>(self_ptr);
  std::lock_guard<std::mutex> lock(self->mutex_);
  self->open_ = false;
}

}  // namespace orvel::studio

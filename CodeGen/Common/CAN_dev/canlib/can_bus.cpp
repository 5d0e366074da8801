// The C interface of canopen.h over one process-wide bus.
#include "can_bus.hpp"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "canopen.h"
#include "pyblock.h"
#include "transport.hpp"
#include "value_store.hpp"

namespace orvel::can {
namespace {

class Bus {
 public:
  // At exit, for a bus no block closed: the reader goes first, before the
  // store it writes to.
  ~Bus() { reader_.stop(); }

  int open(const char* text) {
    std::lock_guard lock(mu_);
    if (users_ > 0) {
      ++users_;
      return 0;
    }
    const DeviceChoice choice = parse_device_text(text ? text : "");
    std::string error = choice.error;
    if (error.empty()) {
      transport_ = choice.kind == DeviceChoice::Kind::kSlcan ? open_slcan(choice, error)
                                                             : open_socketcan(choice, error);
    }
    if (!transport_) {
      std::fprintf(stderr, "canOpenTH: cannot open CAN device \"%s\": %s\n", text ? text : "",
                   error.c_str());
      return -1;
    }
    device_ = choice.name;
    const int rc = reader_.start([this, t = transport_.get()](ReaderThread& r) {
      const int err = t->receive(r, [this](const CanFrame& f) { store_.note_received(f); });
      // Said once: the reader ends here, and the blocks go on with the last
      // values received.
      if (!r.stop_requested())
        std::fprintf(stderr,
                     "CAN bus: device %s lost (%s), no more frames are received; the read "
                     "blocks keep their last values\n",
                     device_.c_str(), err != 0 ? std::strerror(err) : "hung up");
    });
    if (rc != 0) {
      std::fprintf(stderr, "canOpenTH: cannot open CAN device \"%s\": no reception thread (%s)\n",
                   text ? text : "", std::strerror(rc));
      transport_.reset();
      return -1;
    }
    users_ = 1;
    return 0;
  }

  void close() {
    std::lock_guard lock(mu_);
    if (users_ == 0 || --users_ > 0) return;
    transport_->drain();
    reader_.stop();
    transport_.reset();
    store_.clear();
  }

  void send(const CanFrame& f) {
    std::lock_guard lock(mu_);
    if (!transport_) return;
    // Marked before the frame leaves, so that an answer cannot come first.
    store_.note_sent(f);
    transport_->send(f);
    sent_.fetch_add(1, std::memory_order_relaxed);
  }

  ValueStore& store() { return store_; }
  int users() {
    std::lock_guard lock(mu_);
    return users_;
  }
  uint64_t sent() const { return sent_.load(std::memory_order_relaxed); }

 private:
  std::mutex mu_;
  int users_ = 0;
  std::unique_ptr<Transport> transport_;
  std::string device_;
  ReaderThread reader_;
  ValueStore store_;
  std::atomic<uint64_t> sent_{0};
};

// Blocks that never call canClose leave the bus open to the end of the
// process; the reception thread is then stopped and joined when the
// process's static objects are destroyed, never left running.
Bus& bus() {
  static Bus b;
  return b;
}

}  // namespace

// Reads wait well inside the sampling period, so that several read blocks
// still fit in one period.
std::chrono::nanoseconds answer_wait() {
  const double ts = get_Tsamp();
  if (!(ts > 0) || !std::isfinite(ts)) return std::chrono::nanoseconds::zero();
  return std::chrono::nanoseconds(static_cast<long long>(ts * 0.25 * 1e9));
}

int open_count() { return bus().users(); }
uint64_t frames_sent() { return bus().sent(); }

}  // namespace orvel::can

using orvel::can::bus;

extern "C" int canOpenTH(char* device) { return bus().open(device); }

extern "C" void sendMsg(uint16_t cob_id, uint8_t* payload, int length) {
  if (length > 0 && payload == nullptr) return;
  bus().send(orvel::can::make_frame(cob_id, payload, length));
}

extern "C" int registerMsg(uint16_t cob_id, uint16_t index, uint8_t subindex) {
  bus().store().add({cob_id, index, subindex});
  return 0;
}

extern "C" int getValue(uint16_t cob_id, uint16_t index, uint8_t subindex) {
  const uint32_t raw = bus().store().read({cob_id, index, subindex}, orvel::can::answer_wait());
  return static_cast<int32_t>(raw);
}

extern "C" short get2ByteValue(uint16_t cob_id, uint16_t index, uint8_t subindex) {
  const uint32_t raw = bus().store().read({cob_id, index, subindex}, orvel::can::answer_wait());
  return static_cast<int16_t>(raw & 0xFFFF);
}

extern "C" void canClose(void) { bus().close(); }

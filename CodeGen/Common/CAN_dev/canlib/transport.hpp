// Bus access behind the library: one open device, frames out from the model
// thread, frames in on the reception thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "can_frame.hpp"
#include "device_text.hpp"
#include "reader_thread.hpp"

namespace orvel::can {

class Transport {
 public:
  using Sink = std::function<void(const CanFrame&)>;
  virtual ~Transport() = default;
  // Whole frame or nothing; false when the device refused it.
  virtual bool send(const CanFrame& f) = 0;
  // Runs on the reception thread until `reader` is stopped or the device
  // fails. Returns 0 after a stop, otherwise the errno of the failure (0 too
  // for an end of file: the adapter was unplugged, the pty master closed).
  virtual int receive(ReaderThread& reader, const Sink& sink) = 0;
  // Lets the frames written so far leave before the device is released;
  // waits a bounded time only, for an adapter that stopped reading.
  virtual void drain() = 0;
};

// Opens the device; on failure returns null and puts the reason in `error`.
std::unique_ptr<Transport> open_slcan(const DeviceChoice& c, std::string& error);
std::unique_ptr<Transport> open_socketcan(const DeviceChoice& c, std::string& error);

}  // namespace orvel::can

// Bus access behind the library: one open device, frames out from the model
// thread, frames in on the reception thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "can_frame.hpp"
#include "device_text.hpp"

namespace orvel::can {

class Transport {
 public:
  using Sink = std::function<void(const CanFrame&)>;
  virtual ~Transport() = default;
  // Whole frame or nothing; false when the device refused it.
  virtual bool send(const CanFrame& f) = 0;
  // Runs on the reception thread until stop() or a device error.
  virtual void receive(const Sink& sink) = 0;
  // Ends receive() from another thread.
  virtual void stop() = 0;
  // Lets the frames written so far leave before the device is released.
  virtual void drain() = 0;
};

// Opens the device; on failure returns null and puts the reason in `error`.
std::unique_ptr<Transport> open_slcan(const DeviceChoice& c, std::string& error);
std::unique_ptr<Transport> open_socketcan(const DeviceChoice& c, std::string& error);

}  // namespace orvel::can

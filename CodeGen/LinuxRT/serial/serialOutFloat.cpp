// Sends its inputs as one frame of binary32 values per period.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "block_params.hpp"
#include "blocks.h"
#include "block_io.hpp"
#include "serial_line.hpp"

namespace {

using orvel::serial::Sender;

constexpr const char* kType = "serialOutFloat";

ORVEL_INIT_ROUTINE bool check(python_block* b) {
  return orvel::serial::check_line_block(b, kType, b->nin, "inputs");
}

ORVEL_INIT_ROUTINE void init(python_block* b) {
  if (!check(b)) return;
  std::string path;
  const int fd = orvel::serial::open_line(b, kType, path, orvel::serial::configure_sender);
  if (fd < 0) return;
  tcflush(fd, TCIFLUSH);
  b->intPar[0] = fd;
  b->ptrPar = new Sender(std::move(path), b->nin);
}

void inout(python_block* b) {
  auto& s = *static_cast<Sender*>(b->ptrPar);
  if (s.gone) return;
  for (int i = 0; i < b->nin; ++i)
    orvel::serial::put_float(orvel::in(b, i), s.frame.data(), static_cast<std::size_t>(i));
  // A device that stops reading holds the step until it takes the frame or
  // the run is stopped; one that has gone is said once.
  if (s.writer.write_all("serialOutFloat", b->intPar[0], s.frame.data(), s.frame.size()) ==
      orvel::DeviceWriter::Result::kFailed) {
    s.gone = true;
    std::fprintf(stderr, "serialOutFloat: device %s is gone (%s), no more frames are sent\n",
                 s.path.c_str(), std::strerror(errno));
  }
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;
  delete static_cast<Sender*>(b->ptrPar);
  b->ptrPar = nullptr;
  close(b->intPar[0]);
}

}  // namespace

extern "C" void serialOutFloat(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
  else if (flag == FLAG_CHECK) check(block);
}

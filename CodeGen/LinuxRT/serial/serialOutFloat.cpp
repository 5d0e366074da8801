// Sends its inputs as one frame of binary32 values per period.
#include <unistd.h>

#include <vector>

#include "blocks.h"
#include "block_io.hpp"
#include "serial_line.hpp"

namespace {

using Frame = std::vector<unsigned char>;

void init(python_block* b) {
  const int fd = orvel::serial::open_line_or_exit(b->str, orvel::serial::configure_sender);
  tcflush(fd, TCIFLUSH);
  b->intPar[0] = fd;
  b->ptrPar = new Frame(static_cast<std::size_t>(b->nin) * 4);
}

void inout(python_block* b) {
  auto& frame = *static_cast<Frame*>(b->ptrPar);
  for (int i = 0; i < b->nin; ++i)
    orvel::serial::put_float(orvel::in(b, i), frame.data(), static_cast<std::size_t>(i));
  [[maybe_unused]] const ssize_t sent = write(b->intPar[0], frame.data(), frame.size());
}

void end(python_block* b) {
  if (b->ptrPar == nullptr) return;
  delete static_cast<Frame*>(b->ptrPar);
  b->ptrPar = nullptr;
  close(b->intPar[0]);
}

}  // namespace

extern "C" void serialOutFloat(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}

#include "blocks.h"
#include "orvel_laws.h"
#include "block_io.hpp"
#include "signal_probes.h"

// Published for code outside the runtime; nothing here reads or writes it.
extern "C" {
double pulse_orvel = 0;
}

namespace {

using orvel::in;
using orvel::out;

void inout(python_block* b) { out(b, 0) = orvel_law_identity(in(b, 0)); }
void update(python_block* b) { inout(b); }
void init(python_block*) {}
void end(python_block*) {}

}  // namespace

extern "C" void pulse_function(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_UPDATE) update(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}

// Start-up of a Faulhaber 3XXX drive; all work is done at init.
#include "blocks.h"
#include "FH_start_up.hpp"
#include "canopen.h"

extern "C" void FH_3XXX_INIT(int flag, python_block* block) {
  if (flag == FLAG_END) canClose();
  else if (flag == FLAG_INIT) orvel::faulhaber::start_up(block, false);
  else if (flag == FLAG_CHECK) orvel::faulhaber::check_start_up(block, false);
}

// Test block that reports, on standard output, the model time and sampling
// period it sees in every phase and the number of periods, so that a test
// can check the main program's loop from outside. Environment settings:
//   COUNTING_TRACE=1        one line per period with its T
//   COUNTING_STOP_AT=k      raise SIGINT during period k (1 = first)
//   COUNTING_STOP_IN_INIT=1 raise SIGINT during the init phase
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "block_io.hpp"

namespace {

long periods = 0;

long env_long(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::strtol(v, nullptr, 10) : 0;
}

void init(python_block* b) {
  std::printf("init T=%.17g Tsamp=%.17g input=%.17g\n", get_run_time(), get_Tsamp(),
              orvel::in(b, 0));
  std::fflush(stdout);  // a test waits for this line before it interrupts the run
  if (env_long("COUNTING_STOP_IN_INIT") != 0) std::raise(SIGINT);
}
void inout(python_block*) {
  ++periods;
  if (env_long("COUNTING_TRACE") != 0) std::printf("period T=%.17g\n", get_run_time());
  if (periods == env_long("COUNTING_STOP_AT")) std::raise(SIGINT);
}
void end(python_block*) {
  std::printf("end T=%.17g periods=%ld\n", get_run_time(), periods);
}

}  // namespace

extern "C" void counting_block(int flag, python_block* block) {
  if (flag == FLAG_OUTPUT) inout(block);
  else if (flag == FLAG_END) end(block);
  else if (flag == FLAG_INIT) init(block);
}

/*
 * Sends a block FLAG_CHECK and returns the refusal recorded meanwhile, or null without one.
 */
#include "block_params.hpp"

namespace orvel::params {

CheckCapture& check_capture() {
  thread_local CheckCapture capture;
  return capture;
}

}  // namespace orvel::params

extern "C" const char* orvel_check_block(void (*dispatcher)(int, python_block*),
                                         python_block* block) {
  orvel::params::CheckCapture& capture = orvel::params::check_capture();
  capture.active = true;
  // Cleared first, since the capture outlives the call and keeps the previous result.
  capture.refused = false;
  dispatcher(FLAG_CHECK, block);
  capture.active = false;
  return capture.refused ? capture.text : nullptr;
}

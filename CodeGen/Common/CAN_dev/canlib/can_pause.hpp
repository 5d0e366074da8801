// The pauses of the drive start-up sequences. Blocks call pause_us; tests
// replace the sleeping function to see where the pauses fall without
// sleeping through them.
#pragma once

namespace orvel::can {

using PauseFunction = void (*)(unsigned microseconds);

void pause_us(unsigned microseconds);
// Installs `f` (null: the real sleep) and returns the one it replaces.
PauseFunction set_pause_function(PauseFunction f);

}  // namespace orvel::can

// The services a block's check may ask of its host while the generator
// checks it: the sampling period it will run at. The generator is the host
// of the blocks it checks; nothing runs, nothing stops.
#pragma once

namespace orvel::gen {
void generator_host_set_period(double seconds);
}

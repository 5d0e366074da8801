// Device paths and host names given in a block's text: the text itself, or,
// when it starts with "$", the value of the environment variable named by
// the rest, so that a built program can be pointed at another adapter or
// host without a rebuild. Shared by the network blocks and every device
// family.
#pragma once

#include <string>

namespace orvel {

// The text a block's `str` names. An unset variable ends the process with
// status 1 after "environment variable \"NAME\" not set\n" on standard
// output; for init only.
std::string text_or_environment_or_exit(const char* text);

// The line added below a family's own open-failure message:
// "BLOCK: cannot open PATH: REASON".
void report_open_failure(const char* block, const std::string& path, int err);

}  // namespace orvel

// The table of every dispatcher declared in blocks.h, by type name, sorted
// by name in byte order. Written at build time from blocks.h.
#pragma once

#include "blocks.h"

namespace orvel::protocol {

struct DispatcherEntry {
  const char* name;
  orvel_dispatcher* dispatcher;  // null when the block is not linked in
};

extern const DispatcherEntry kDispatchers[];
extern const int kDispatcherCount;

}  // namespace orvel::protocol

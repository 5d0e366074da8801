/*
 * Binary search by type name over the sorted dispatcher table.
 */
#include <cstring>

#include "dispatcher_table.hpp"

extern "C" orvel_dispatcher* orvel_find_dispatcher(const char* type) {
  using orvel::protocol::kDispatcherCount;
  using orvel::protocol::kDispatchers;
  if (type == nullptr) return nullptr;
  int lo = 0, hi = kDispatcherCount;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int order = std::strcmp(kDispatchers[mid].name, type);
    // A listed block that is not linked in gives null too, just like an unknown name.
    if (order == 0) return kDispatchers[mid].dispatcher;
    if (order < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

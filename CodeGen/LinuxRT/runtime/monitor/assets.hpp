// The page's files, embedded in the library at build time (see monitor.cmake).
#pragma once

#include <cstddef>

namespace orvel::monitor {

struct Asset {
  const char* path;  // as requested, "/app.js"
  const char* mime;
  const unsigned char* data;
  std::size_t size;
};

extern const Asset kAssets[];
extern const std::size_t kAssetCount;

}  // namespace orvel::monitor

// The page's files, embedded in the program at build time.
#pragma once

#include <cstddef>

namespace orvel::studio {

struct Asset {
  const char* path;
  const char* mime;
  const unsigned char* data;
  std::size_t size;
};
extern const Asset kAssets[];
extern const std::size_t kAssetCount;

}  // namespace orvel::studio

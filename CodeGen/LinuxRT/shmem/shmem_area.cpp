#include "shmem_area.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "env_text.hpp"

namespace orvel::shmem {
namespace {

// Owner and group only: processes of one user or group exchange values, other
// users can neither read them nor inject values into the loop.
constexpr mode_t kAreaMode = 0660;

std::size_t object_size(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || st.st_size < 0) return 0;
  return static_cast<std::size_t>(st.st_size);
}

std::size_t bytes_of(int slots) {
  return slots > 0 ? static_cast<std::size_t>(slots) * sizeof(double) : 0;
}

}  // namespace

int open_area_or_exit(const char* text, int slots) {
  if (slots <= 0) std::exit(1);  // nothing to exchange
  const std::string name = orvel::env_text_or_exit(text);
  const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, kAreaMode);
  if (fd < 0) {
    std::printf("shared memory open failed\n%s: %s\n", name.c_str(), std::strerror(errno));
    std::exit(1);
  }
  const std::size_t bytes = bytes_of(slots);
  // Grows the object to our size but never shrinks it, so that a peer with
  // more slots keeps all of its area.
  if (posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0 && object_size(fd) < bytes)
    (void)!ftruncate(fd, static_cast<off_t>(bytes));
  // A block that starts after its peer clears what the peer has written.
  const std::size_t inside = std::min(object_size(fd), bytes) / sizeof(double);
  const std::vector<double> zeros(inside, 0.0);
  (void)!pwrite(fd, zeros.data(), inside * sizeof(double), 0);
  return fd;
}

std::size_t read_slots(int fd, double* values, int slots) {
  const ssize_t got = pread(fd, values, bytes_of(slots), 0);
  return got > 0 ? static_cast<std::size_t>(got) / sizeof(double) : 0;
}

void write_slots(int fd, const double* values, int slots) {
  // A failed write leaves the last values in place; there is no one to tell
  // within a period.
  (void)!pwrite(fd, values, bytes_of(slots), 0);
}

}  // namespace orvel::shmem

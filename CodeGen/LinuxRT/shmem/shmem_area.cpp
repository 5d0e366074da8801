#include "shmem_area.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "block_params.hpp"
#include "env_text.hpp"
#include "open_failure.hpp"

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

int open_area(const char* text, int slots) {
  std::string name;
  if (!orvel::env_text(text, name)) return -1;
  const int fd = shm_open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, kAreaMode);
  if (fd < 0) {
    std::printf("shared memory open failed\n%s: %s\n", name.c_str(), std::strerror(errno));
    orvel::fail_start(1);
    return -1;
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

bool check_block(python_block* b, const char* type, int slots, const char* ports) {
  const orvel::params::Checks check{b, type, orvel::params::Wording::kSentence};
  if (!check.int_count_at_least(1)) return false;
  if (slots >= 1) return true;
  orvel::params::refuse(b, type, "%s: expects at least 1, has %d (nothing to exchange)", ports, slots);
  return false;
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

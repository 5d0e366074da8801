#include "shmem_area.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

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

}  // namespace

double* open_area_or_exit(const char* name, int slots, int* fd_out) {
  const int fd = shm_open(name, O_CREAT | O_RDWR, kAreaMode);
  if (fd < 0) std::exit(1);
  const std::size_t bytes = slots > 0 ? static_cast<std::size_t>(slots) * sizeof(double) : 0;
  // Grows the object to our size but never shrinks it, so that a peer with
  // more slots keeps all of its area.
  if (bytes > 0 && posix_fallocate(fd, 0, static_cast<off_t>(bytes)) != 0 &&
      object_size(fd) < bytes)
    (void)!ftruncate(fd, static_cast<off_t>(bytes));
  void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (area == MAP_FAILED) std::exit(1);  // zero slots cannot be mapped either
  auto* first = static_cast<double*>(area);
  const std::size_t inside = slots_inside(fd, slots);
  // A block that starts after its peer clears what the peer has written.
  std::memset(first, 0, inside * sizeof(double));
  *fd_out = fd;
  return first;
}

std::size_t slots_inside(int fd, int slots) {
  const std::size_t in_object = object_size(fd) / sizeof(double);
  const std::size_t own = slots > 0 ? static_cast<std::size_t>(slots) : 0;
  return in_object < own ? in_object : own;
}

void store(double* slot, double value) {
  std::atomic_ref<double>(*slot).store(value, std::memory_order_relaxed);
}

double load(const double* slot) {
  return std::atomic_ref<double>(*const_cast<double*>(slot)).load(std::memory_order_relaxed);
}

}  // namespace orvel::shmem

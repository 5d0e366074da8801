# Shared-memory blocks between two processes.
orvel_add_test(shmem_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shmem_test.cpp
  LIBS orvel_posix_test_support)

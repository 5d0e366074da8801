# Shared-memory blocks.
orvel_add_benchmark(shmem_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/shmem_bench.cpp)

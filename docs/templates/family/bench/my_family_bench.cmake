orvel_add_benchmark(my_family_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/my_block_bench.cpp)

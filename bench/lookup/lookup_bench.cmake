orvel_add_benchmark(lookup_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_bench.cpp)

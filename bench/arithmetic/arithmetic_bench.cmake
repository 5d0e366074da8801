orvel_add_benchmark(arithmetic_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/arithmetic_bench.cpp)

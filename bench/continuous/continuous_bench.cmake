orvel_add_benchmark(continuous_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_support_bench.cpp)

orvel_add_benchmark(discrete_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/discrete_bench.cpp)

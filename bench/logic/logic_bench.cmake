orvel_add_benchmark(logic_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/logic_bench.cpp)

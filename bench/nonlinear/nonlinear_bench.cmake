orvel_add_benchmark(nonlinear_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/nonlinear_bench.cpp)

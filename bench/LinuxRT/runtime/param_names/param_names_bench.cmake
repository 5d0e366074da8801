orvel_add_benchmark(param_names_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_names_bench.cpp)
target_include_directories(param_names_bench PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/param_names)

# What the block's own check adds to a live write on the model loop.
orvel_add_benchmark(live_write_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/live_write_bench.cpp)
target_include_directories(live_write_bench PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/monitor)

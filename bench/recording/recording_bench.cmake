orvel_add_benchmark(recording_bench SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/toFile_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/former_toFile.cpp)

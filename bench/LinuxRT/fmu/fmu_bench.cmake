# Cost of one co-simulation output step through the FMU block, next to the
# same unit driven by direct calls.
include(${PROJECT_SOURCE_DIR}/tests/LinuxRT/fmu/units/units.cmake)
orvel_add_benchmark(bench_FMUinterface SOURCES ${CMAKE_CURRENT_LIST_DIR}/FMUinterface_bench.cpp
  LIBS orvel_fmu_test_support)

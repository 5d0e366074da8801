# The FMU co-simulation block, driving the test units.
include(${CMAKE_CURRENT_LIST_DIR}/../fmu/units/units.cmake)
orvel_add_test(devices_FMUinterface_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FMUinterface_test.cpp
  LIBS orvel_fmu_test_support)

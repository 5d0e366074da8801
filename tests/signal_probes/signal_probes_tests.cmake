orvel_add_test(signal_probes_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/signal_probes_test.cpp
)

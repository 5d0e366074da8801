# The Comedi blocks against a simulated board. The simulator is compiled into
# the test program itself, so its comedilib functions are found before those
# of the real library that the block library links; --as-needed then drops
# the real library altogether, which comedi_sim_test checks.
orvel_add_test(comedi_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/comedi_sim/comedi_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_sim/comedi_sim_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_test_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_registry_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_analog_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_digital_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_encoder_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_pwm_test.cpp)
target_include_directories(comedi_test PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/devices)
target_link_options(comedi_test PRIVATE -Wl,--as-needed)
target_link_libraries(comedi_test PRIVATE ${CMAKE_DL_LIBS})

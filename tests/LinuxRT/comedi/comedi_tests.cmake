if(NOT ORVEL_WITH_COMEDI)
  return()
endif()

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
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/comedi)
target_link_options(comedi_test PRIVATE -Wl,--as-needed)
target_link_libraries(comedi_test PRIVATE ${CMAKE_DL_LIBS})

# A model program built like any other, so with the real comedilib.
orvel_add_model_program(comedi_model ${CMAKE_CURRENT_LIST_DIR}/comedi_model.c)
orvel_add_test(comedi_model_program_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/comedi_model_program_test.cpp)
add_dependencies(comedi_model_program_test comedi_model)
target_compile_definitions(comedi_model_program_test PRIVATE
  COMEDI_MODEL_PATH="$<TARGET_FILE:comedi_model>" READELF_PATH="${CMAKE_READELF}")

# Comedi data-acquisition blocks and the device registry they share. The
# library links comedilib itself, so model programs get the real one.
# Built unless ORVEL_WITH_COMEDI is OFF (see the top-level CMakeLists.txt).
if(NOT ORVEL_WITH_COMEDI)
  return()
endif()

target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/comedi_registry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_analog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_analog_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_analog_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_digital.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_digital_input.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_digital_output.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_encoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/comedi_pwm_generator.cpp)
target_link_libraries(orvel_blocks PUBLIC PkgConfig::ORVEL_COMEDI)

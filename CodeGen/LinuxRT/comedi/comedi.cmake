# Comedi data-acquisition blocks and the device registry they share. The
# library links comedilib itself, so model programs get the real one.
find_library(ORVEL_COMEDI_LIBRARY NAMES comedi REQUIRED)
find_path(ORVEL_COMEDI_INCLUDE_DIR NAMES comedilib.h REQUIRED)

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
target_include_directories(orvel_blocks PUBLIC $<BUILD_INTERFACE:${ORVEL_COMEDI_INCLUDE_DIR}>)
target_link_libraries(orvel_blocks PUBLIC ${ORVEL_COMEDI_LIBRARY})

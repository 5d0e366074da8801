# The CAN access library (canopen.h) and the generic CAN and SDO blocks.

# Bus access, SLCAN and SocketCAN backends, the value store behind getValue.
add_library(orvel_can STATIC
  ${CMAKE_CURRENT_LIST_DIR}/canlib/can_bus.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/can_pause.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/device_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/slcan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/slcan_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/socketcan_transport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canlib/value_store.cpp)
add_library(orvel::can ALIAS orvel_can)
set_target_properties(orvel_can PROPERTIES OUTPUT_NAME orvelcan EXPORT_NAME can)
orvel_enable_lto(orvel_can)
target_include_directories(orvel_can
  PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/../include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/orvel>
  PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/canlib ${CMAKE_CURRENT_LIST_DIR}/../private)
target_compile_options(orvel_can PRIVATE -ffp-contract=off)
target_link_libraries(orvel_can PUBLIC Threads::Threads)
install(TARGETS orvel_can EXPORT OrvelRTTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# The library's inner headers, for the blocks, the tests and the simulator;
# not installed.
add_library(orvel_can_internals INTERFACE)
target_include_directories(orvel_can_internals INTERFACE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/canlib ${CMAKE_CURRENT_LIST_DIR}/../private)
target_link_libraries(orvel_can_internals INTERFACE orvel_can)

target_include_directories(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/canlib)
target_link_libraries(orvel_blocks PUBLIC orvel_can)
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/can_sdo_send.cpp
  ${CMAKE_CURRENT_LIST_DIR}/can_sdo_recv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/can_gen_recv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/baumer_enc.cpp)

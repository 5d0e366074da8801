# The socket blocks against peers on loopback, and the send queue alone.
add_library(orvel_posix_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/child_process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/loopback.cpp)
target_include_directories(orvel_posix_test_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/support)
target_link_libraries(orvel_posix_test_support PUBLIC GTest::gtest orvel_test_support)

orvel_add_test(posix_sockets_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TCPdqf_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TCPdqf_layout.c
    ${CMAKE_CURRENT_LIST_DIR}/TCPsocketAsync_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TCPsocketTxRx_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UDPsocket_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/client_init_failures_test.cpp
  LIBS orvel_posix_test_support)
target_include_directories(posix_sockets_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/posix)

# Socket blocks: the asynchronous TCP client, the lock-step TCP client and the
# UDP sender and receiver.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/net_common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TCPsocketAsync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TCPsocketTxRx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDPsocketTx.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UDPsocketRx.cpp)

# Signal sources and conditioning: square wave, timer, unit delay,
# complementary filter, anti-dead-zone, absolute value, sink.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/squareSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unitDelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compFilt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/antideadzone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/absV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toNull.cpp)

# Signal sources and conditioning blocks, and the range-mapping helpers.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/squareSignal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getTimer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unitDelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compFilt.cpp
  ${CMAKE_CURRENT_LIST_DIR}/antideadzone.cpp
  ${CMAKE_CURRENT_LIST_DIR}/absV.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toNull.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ramp_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commonFun.cpp
)

orvel_add_test(signals_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/absV_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/antideadzone_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commonFun_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compFilt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getTimer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ramp_function_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/squareSignal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toNull_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unitDelay_test.cpp
)

orvel_add_test(common_dev_signals_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/squareSignal_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/getTimer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unitDelay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compFilt_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/antideadzone_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/absV_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/toNull_test.cpp)

orvel_add_test(common_dev_commonFun_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/commonFun_test.cpp)

orvel_add_test(common_dev_motor_sensors_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/hall3ph2sec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_align_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/init_enc_test.cpp)

orvel_add_test(motor_model_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/fem_function_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hall3ph2sec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/init_enc_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_align_test.cpp
)

# Motor-control blocks: transforms, space-vector modulation and inverter,
# sine and cosine, regulators and fixed-point conversions.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/clarke_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clarke_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clarke_inv_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/clarke_inv_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_to_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/convert_to_INT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cos_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/cos_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discretePID.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forward_clarke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/forward_park.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inverse_clarke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inverse_park.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modulo_pi_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/onduleur_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_transf_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_transf_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_transf_inv_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/park_transf_inv_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_INT16_test_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_left_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shift_right_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sin_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sin_INT16_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/space_vector_FLOAT_function.cpp
  ${CMAKE_CURRENT_LIST_DIR}/space_vector_INT16_function.cpp
)

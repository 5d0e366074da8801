orvel_add_test(math_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/gain_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sum_product_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/abs_value_sign_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/minmax_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/math_trig_function_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polynomial_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)

# The blocks in model programs run by the main program.
orvel_add_model_program(math_model ${CMAKE_CURRENT_LIST_DIR}/math_model.c)
target_include_directories(math_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
orvel_add_model_program(refused_sum ${PROJECT_SOURCE_DIR}/tests/support/refusing_model.c)
target_include_directories(refused_sum PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(refused_sum PRIVATE REFUSAL=2)
orvel_add_test(math_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/math_model_test.cpp)
add_dependencies(math_model_test math_model refused_sum)
target_compile_definitions(math_model_test PRIVATE
  MATH_MODEL_PATH="$<TARGET_FILE:math_model>"
  REFUSED_SUM_PATH="$<TARGET_FILE:refused_sum>")
if(TARGET orvel-gen)  # the same model from its diagram
  orvel_add_model_program(math_generated ${CMAKE_CURRENT_LIST_DIR}/math_generated.yaml)
  add_dependencies(math_model_test math_generated)
  target_compile_definitions(math_model_test PRIVATE
    MATH_GENERATED_PATH="$<TARGET_FILE:math_generated>")
endif()

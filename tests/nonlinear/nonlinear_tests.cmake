orvel_add_test(nonlinear_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/saturation_dead_zone_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rate_limiter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relay_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/quantizer_friction_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backlash_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)

# The blocks in model programs run by the main program.
orvel_add_model_program(nonlinear_model ${CMAKE_CURRENT_LIST_DIR}/nonlinear_model.c)
target_include_directories(nonlinear_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
orvel_add_model_program(refused_saturation ${PROJECT_SOURCE_DIR}/tests/support/refusing_model.c)
target_include_directories(refused_saturation PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(refused_saturation PRIVATE REFUSAL=3)
orvel_add_test(nonlinear_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/nonlinear_model_test.cpp)
add_dependencies(nonlinear_model_test nonlinear_model refused_saturation)
target_compile_definitions(nonlinear_model_test PRIVATE
  NONLINEAR_MODEL_PATH="$<TARGET_FILE:nonlinear_model>"
  REFUSED_SATURATION_PATH="$<TARGET_FILE:refused_saturation>")
if(TARGET orvel-gen)  # the same model from its diagram
  orvel_add_model_program(nonlinear_generated ${CMAKE_CURRENT_LIST_DIR}/nonlinear_generated.yaml)
  add_dependencies(nonlinear_model_test nonlinear_generated)
  target_compile_definitions(nonlinear_model_test PRIVATE
    NONLINEAR_GENERATED_PATH="$<TARGET_FILE:nonlinear_generated>")
endif()

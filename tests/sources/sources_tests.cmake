orvel_add_test(sources_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/step_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sine_wave_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pulse_generator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ramp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_clock_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/counter_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/protocol_test.cpp)

# The blocks in model programs run by the main program.
orvel_add_model_program(sources_model ${CMAKE_CURRENT_LIST_DIR}/sources_model.c)
target_include_directories(sources_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
orvel_add_model_program(refused_pulse_generator ${PROJECT_SOURCE_DIR}/tests/support/refusing_model.c)
target_include_directories(refused_pulse_generator PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(refused_pulse_generator PRIVATE REFUSAL=1)
orvel_add_test(sources_model_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/sources_model_test.cpp)
add_dependencies(sources_model_test sources_model refused_pulse_generator)
target_compile_definitions(sources_model_test PRIVATE
  SOURCES_MODEL_PATH="$<TARGET_FILE:sources_model>"
  REFUSED_PULSE_GENERATOR_PATH="$<TARGET_FILE:refused_pulse_generator>")
if(TARGET orvel-gen)  # the same model from its diagram
  orvel_add_model_program(sources_generated ${CMAKE_CURRENT_LIST_DIR}/sources_generated.yaml)
  add_dependencies(sources_model_test sources_generated)
  target_compile_definitions(sources_model_test PRIVATE
    SOURCES_GENERATED_PATH="$<TARGET_FILE:sources_generated>")
endif()

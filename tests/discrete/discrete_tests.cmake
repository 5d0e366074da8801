orvel_add_test(discrete_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/discrete_tf_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_ss_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_integrator_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_filters_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_controller_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_protocol_test.cpp)

# The family's diagrams, generated and run as model programs.
if(TARGET orvel-gen)
  orvel_add_model_program(discrete_family ${CMAKE_CURRENT_LIST_DIR}/diagrams/discrete_family.yaml)
  # The generator refuses such a block in a diagram; a hand-written module
  # shows the program's refusal at init.
  orvel_add_model_program(discrete_refusal ${PROJECT_SOURCE_DIR}/tests/support/refusing_model.c)
  target_include_directories(discrete_refusal PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(discrete_refusal PRIVATE REFUSAL=4)
  orvel_add_test(discrete_family_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/discrete_family_test.cpp)
  add_dependencies(discrete_family_test discrete_family discrete_refusal)
  target_compile_definitions(discrete_family_test PRIVATE
    DISCRETE_FAMILY="$<TARGET_FILE:discrete_family>" DISCRETE_REFUSAL="$<TARGET_FILE:discrete_refusal>")
endif()

# The worked example of docs/diagrams.md.
if(TARGET orvel-gen)
  orvel_add_model_program(pid_antiwindup ${PROJECT_SOURCE_DIR}/docs/examples/pid_antiwindup/pid_antiwindup.yaml)
  orvel_add_test(pid_example_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pid_example_test.cpp)
  add_dependencies(pid_example_test pid_antiwindup)
  target_compile_definitions(pid_example_test PRIVATE PID_EXAMPLE="$<TARGET_FILE:pid_antiwindup>")
endif()

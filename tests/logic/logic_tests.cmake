orvel_add_test(logic_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logic_test.cpp)

# The family's diagram, generated and run as a model program.
if(TARGET orvel-gen)
  orvel_add_model_program(logic_family ${CMAKE_CURRENT_LIST_DIR}/diagrams/logic_family.yaml)
  orvel_add_test(logic_family_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/logic_family_test.cpp)
  add_dependencies(logic_family_test logic_family)
  target_compile_definitions(logic_family_test PRIVATE LOGIC_FAMILY="$<TARGET_FILE:logic_family>")
endif()

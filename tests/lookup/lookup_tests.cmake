orvel_add_test(lookup_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_test.cpp)

# The family's diagram, generated and run as a model program.
if(TARGET orvel-gen)
  orvel_add_model_program(lookup_family ${CMAKE_CURRENT_LIST_DIR}/diagrams/lookup_family.yaml)
  orvel_add_test(lookup_family_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/lookup_family_test.cpp)
  add_dependencies(lookup_family_test lookup_family)
  target_compile_definitions(lookup_family_test PRIVATE LOOKUP_FAMILY="$<TARGET_FILE:lookup_family>")
endif()

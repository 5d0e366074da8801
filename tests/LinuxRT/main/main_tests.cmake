# The main program, run as a real model program over a small counting model.
orvel_add_model_program(counting_model
  ${CMAKE_CURRENT_LIST_DIR}/counting_model.c
  ${CMAKE_CURRENT_LIST_DIR}/counting_block.cpp)
target_include_directories(counting_model PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/private)

orvel_add_test(linux_main_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/linux_main_test.cpp)
add_dependencies(linux_main_test counting_model)
target_compile_definitions(linux_main_test PRIVATE
  COUNTING_MODEL_PATH="$<TARGET_FILE:counting_model>")

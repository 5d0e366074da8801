# The generated module linked into a test program of its own, and the model
# program run from outside.
orvel_add_test(pmsm_target_model_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_target_model_test.cpp
  ${PROJECT_SOURCE_DIR}/pmsm_target_gen/pmsm_target.c
  ${PROJECT_SOURCE_DIR}/bench/pmsm_target_gen/pmsm_target_fused.cpp)
target_include_directories(pmsm_target_model_test PRIVATE ${PROJECT_SOURCE_DIR}/bench/pmsm_target_gen)

orvel_add_test(pmsm_target_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pmsm_target_program_test.cpp)
add_dependencies(pmsm_target_program_test pmsm_target)
target_compile_definitions(pmsm_target_program_test PRIVATE
  PMSM_TARGET_PATH="$<TARGET_FILE:pmsm_target>")

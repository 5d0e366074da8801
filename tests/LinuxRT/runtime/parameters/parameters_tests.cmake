# Parameters by name at start and the model listing, on a module with a model
# table and on the counting model, which has none.
orvel_add_model_program(param_model ${CMAKE_CURRENT_LIST_DIR}/param_model.c)
orvel_add_test(parameters_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/parameters_test.cpp)
add_dependencies(parameters_test param_model counting_model)
target_compile_definitions(parameters_test PRIVATE
  PARAM_MODEL_PATH="$<TARGET_FILE:param_model>" COUNTING_MODEL_PATH="$<TARGET_FILE:counting_model>")

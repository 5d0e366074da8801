# The sweep tool, run over the parameter test model (a module with a table).
add_test(NAME sweep_tool COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/sweep_test.py -v)
set_tests_properties(sweep_tool PROPERTIES
  ENVIRONMENT "PARAM_MODEL=$<TARGET_FILE:param_model>" TIMEOUT 300)

# The sweep tool: its sweep files, its runs over the parameter test model (a
# module with a table) and how it stops.
foreach(name sweep_file sweep_tool sweep_stop)
  set(script ${name}_test.py)
  if(name STREQUAL "sweep_tool")
    set(script sweep_test.py)
  endif()
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/${script} -v)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "PARAM_MODEL=$<TARGET_FILE:param_model>" TIMEOUT 300)
endforeach()

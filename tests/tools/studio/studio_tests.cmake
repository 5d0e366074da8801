# orvel-studio: its diagram writer by itself, and the whole page in a
# browser against the runtime installed into a temporary prefix.
if(TARGET orvel-studio AND TARGET monitor_e2e_modules)
  add_test(NAME studio_e2e
    COMMAND ${ORVEL_NODE} ${CMAKE_CURRENT_LIST_DIR}/studio_e2e.mjs ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR})
  set_tests_properties(studio_e2e PROPERTIES
    ENVIRONMENT "ORVEL_E2E_NODE_MODULES=${PROJECT_BINARY_DIR}/tests/monitor_e2e/node_modules"
    TIMEOUT 600
    RESOURCE_LOCK chromium)
endif()

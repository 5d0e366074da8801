# orvel-studio: its diagram writer by itself, and the whole page in a
# browser against the runtime installed into a temporary prefix.
# The browser test runs against an installed runtime, which sanitizer builds
# leave to the normal one (as the install test does).
if(TARGET orvel-studio AND TARGET monitor_e2e_modules AND NOT ORVEL_SANITIZE)
  add_test(NAME studio_e2e
    COMMAND ${ORVEL_NODE} ${CMAKE_CURRENT_LIST_DIR}/studio_e2e.mjs ${PROJECT_BINARY_DIR}
            ${PROJECT_SOURCE_DIR})
  set_tests_properties(studio_e2e PROPERTIES
    ENVIRONMENT "ORVEL_E2E_NODE_MODULES=${PROJECT_BINARY_DIR}/tests/monitor_e2e/node_modules"
    TIMEOUT 600
    RESOURCE_LOCK chromium)
elseif(TARGET orvel-studio AND NOT ORVEL_SANITIZE)
  # Without node, npm or Chromium a developer's run skips it saying why; CI fails.
  add_test(NAME studio_e2e COMMAND sh -c
    "echo \"the studio's browser test needs node, npm and /usr/bin/chromium (tools/setup installs them)\"; \
[ -z \"$CI\" ] || exit 1; exit 77")
  set_tests_properties(studio_e2e PROPERTIES SKIP_RETURN_CODE 77)
endif()

# Linked as the studio is (the whole block library, for the generator's
# checks), so not through orvel_add_test.
add_executable(studio_test ${CMAKE_CURRENT_LIST_DIR}/diagram_doc_test.cpp)
target_link_libraries(studio_test PRIVATE orvel_studio_core GTest::gtest GTest::gtest_main)
gtest_discover_tests(studio_test DISCOVERY_TIMEOUT 60)
target_compile_definitions(studio_test PRIVATE ORVEL_CATALOGUE="${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml")

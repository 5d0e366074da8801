# The live monitor: its tables, its parameter names, and whole model programs
# run with -m (by a raw WebSocket client, the recording tool and a browser).
set(orvel_monitor_src ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/monitor)

orvel_add_test(monitor_spsc_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_spsc_test.cpp)
target_include_directories(monitor_spsc_test PRIVATE ${orvel_monitor_src})

orvel_add_test(monitor_params_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_params_test.cpp)
target_include_directories(monitor_params_test PRIVATE ${orvel_monitor_src}
  ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/param_names)

# A model module with a hand-written table (the shipped models get theirs
# from the generator).
orvel_add_model_program(monitor_model
  ${CMAKE_CURRENT_LIST_DIR}/monitor_model.c
  ${CMAKE_CURRENT_LIST_DIR}/monitor_blocks.cpp)
target_include_directories(monitor_model PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/private)

orvel_add_test(monitor_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_program_test.cpp)
add_dependencies(monitor_program_test monitor_model)
target_compile_definitions(monitor_program_test PRIVATE
  MONITOR_MODEL_PATH="$<TARGET_FILE:monitor_model>"
  RECORD_TOOL="${PROJECT_SOURCE_DIR}/tools/monitor/orvel_monitor_record")

# In a browser: the system Chromium driven by puppeteer-core (from npm,
# pinned by the lock file, installed into the build tree). Only these tests
# need node and npm; without them a developer's run skips them saying why,
# and CI (which sets CI) fails.
find_program(ORVEL_NODE node)
find_program(ORVEL_NPM npm)
find_program(ORVEL_CHROMIUM chromium PATHS /usr/bin NO_DEFAULT_PATH)
set(orvel_e2e_tests monitor_e2e_test_model monitor_e2e_pmsm_sim_boucle_courant monitor_e2e_page)
if(ORVEL_NODE AND ORVEL_NPM AND ORVEL_CHROMIUM)
  set(orvel_e2e_src ${CMAKE_CURRENT_LIST_DIR}/e2e)
  set(orvel_e2e_out ${CMAKE_CURRENT_BINARY_DIR}/monitor_e2e)
  # npm runs in the directory it installs into through --prefix: a command's
  # working directory must exist before the command starts (Unix Makefiles
  # cd there first).
  add_custom_command(
    OUTPUT ${orvel_e2e_out}/node_modules/.package-lock.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${orvel_e2e_out}
    COMMAND ${CMAKE_COMMAND} -E copy ${orvel_e2e_src}/package.json ${orvel_e2e_src}/package-lock.json
            ${orvel_e2e_out}
    COMMAND ${ORVEL_NPM} ci --prefix ${orvel_e2e_out} --no-audit --no-fund --ignore-scripts
            --loglevel=error
    DEPENDS ${orvel_e2e_src}/package.json ${orvel_e2e_src}/package-lock.json
    COMMENT "Installing puppeteer-core for the monitor's browser test (npm ci)"
    VERBATIM)
  add_custom_target(monitor_e2e_modules ALL DEPENDS ${orvel_e2e_out}/node_modules/.package-lock.json)

  # The test model paces itself to 5,000 periods per second.
  add_test(NAME monitor_e2e_test_model
    COMMAND ${ORVEL_NODE} ${orvel_e2e_src}/monitor_e2e.mjs $<TARGET_FILE:monitor_model>
            MONITOR_MODEL_PACE_US=200)
  # The shipped simulation: skipped until its module has a model table.
  add_test(NAME monitor_e2e_pmsm_sim_boucle_courant
    COMMAND ${ORVEL_NODE} ${orvel_e2e_src}/monitor_e2e.mjs
            $<TARGET_FILE:pmsm_sim_boucle_courant>)
  # The page as a user sees it: scope at load, trigger, axes, cursors, the
  # tuned values as a -P file.
  add_test(NAME monitor_e2e_page
    COMMAND ${ORVEL_NODE} ${orvel_e2e_src}/monitor_page_e2e.mjs $<TARGET_FILE:monitor_model>)
  set_tests_properties(${orvel_e2e_tests} PROPERTIES
    ENVIRONMENT "ORVEL_E2E_NODE_MODULES=${orvel_e2e_out}/node_modules"
    SKIP_RETURN_CODE 77
    TIMEOUT 240
    # One browser at a time: each starts a Chromium of its own.
    RESOURCE_LOCK chromium)
else()
  set(orvel_e2e_missing "")
  foreach(tool IN ITEMS NODE NPM CHROMIUM)
    if(NOT ORVEL_${tool})
      string(TOLOWER ${tool} name)
      list(APPEND orvel_e2e_missing ${name})
    endif()
  endforeach()
  list(JOIN orvel_e2e_missing ", " orvel_e2e_missing)
  message(STATUS "Monitor browser tests: skipped, ${orvel_e2e_missing} not found")
  foreach(test IN LISTS orvel_e2e_tests)
    add_test(NAME ${test} COMMAND sh -c
      "echo \"the monitor's browser test needs node, npm and /usr/bin/chromium (tools/setup \
installs them); not found at configure time: $1\"; [ -z \"$CI\" ] || exit 1; exit 77"
      sh "${orvel_e2e_missing}")
    set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
  endforeach()
endif()

orvel_add_test(monitor_message_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_message_test.cpp)
target_include_directories(monitor_message_test PRIVATE ${orvel_monitor_src})
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(monitor_message_test PRIVATE nlohmann_json::nlohmann_json)

orvel_add_test(monitor_websocket_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_websocket_test.cpp)
target_include_directories(monitor_websocket_test PRIVATE ${orvel_monitor_src})

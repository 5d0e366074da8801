# The live monitor: its tables, its parameter names, and whole model programs
# run with -m (by a raw WebSocket client, the recording tool and a browser).
set(orvel_monitor_src ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/monitor)

orvel_add_test(monitor_spsc_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_spsc_test.cpp)
target_include_directories(monitor_spsc_test PRIVATE ${orvel_monitor_src})

orvel_add_test(monitor_params_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/monitor_params_test.cpp)
target_include_directories(monitor_params_test PRIVATE ${orvel_monitor_src})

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

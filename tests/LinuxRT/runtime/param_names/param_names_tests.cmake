orvel_add_test(param_names_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/param_names_test.cpp)
target_include_directories(param_names_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/param_names)

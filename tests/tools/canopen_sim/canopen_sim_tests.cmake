if(TARGET orvel_canopen_sim)
  orvel_add_test(canopen_sim_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/canopen_sim_test.cpp
    LIBS orvel_canopen_sim orvel_can_internals)
  target_include_directories(canopen_sim_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/CAN_dev)
  add_dependencies(canopen_sim_test canopen_sim)
  target_compile_definitions(canopen_sim_test PRIVATE CANOPEN_SIM_PATH="$<TARGET_FILE:canopen_sim>")
endif()

if(TARGET orvel_canopen_sim)
  orvel_add_test(faulhaber_blocks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/faulhaber_blocks_test.cpp
    LIBS orvel_canopen_sim orvel_can_internals)
  target_include_directories(faulhaber_blocks_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/CAN_dev)
endif()

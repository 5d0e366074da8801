if(TARGET orvel_canopen_sim)
  orvel_add_test(can_library_test SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/canlib_protocol_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canlib_bus_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/canopen_header_check.c
    LIBS orvel_canopen_sim orvel_can_internals)
  target_include_directories(can_library_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})

  orvel_add_test(can_read_bound_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/can_read_bound_test.cpp
    LIBS orvel_can_internals)

  orvel_add_test(can_blocks_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/can_blocks_test.cpp
    LIBS orvel_canopen_sim orvel_can_internals)
  target_include_directories(can_blocks_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()

# The CANopen node simulator: a library for tests and benchmarks, and the
# canopen_sim program for users without hardware.
add_library(orvel_canopen_sim STATIC
  ${CMAKE_CURRENT_LIST_DIR}/canopen_sim.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sim_node.cpp)
target_include_directories(orvel_canopen_sim PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvel_canopen_sim PUBLIC orvel_can_internals Threads::Threads)

add_executable(canopen_sim ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(canopen_sim PRIVATE orvel_canopen_sim)
install(TARGETS canopen_sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

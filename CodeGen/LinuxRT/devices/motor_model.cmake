# Back-EMF shapes of the simulated motor.
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fem_function.cpp)

# Integer sawtooth source.
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ramp_function.cpp)

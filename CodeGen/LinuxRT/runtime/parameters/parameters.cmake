# Parameters by name at program start (-P) and the model listing (-L).
find_package(yaml-cpp REQUIRED)
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/parameters.cpp)
target_link_libraries(orvel_blocks PUBLIC yaml-cpp)

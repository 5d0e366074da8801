# The one resolver of parameter names (-P, -L, the live monitor).
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/param_names.cpp)
target_include_directories(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR})

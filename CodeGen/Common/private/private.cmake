# What the families of the library share beyond headers: device paths and
# host names given through environment variables.
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/device_path.cpp)

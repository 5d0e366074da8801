# The FMI 2.0 co-simulation block.
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/FMUinterface.cpp)

# Range-mapping functions shared by the signal blocks and the Arduino blocks.
target_sources(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR}/commonFun.cpp)

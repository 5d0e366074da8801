# Switches and logic: two-way and multiport switch, relational and logical
# operators, compare to constant, edge detector.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/switch_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/multiport_switch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/relational.cpp
  ${CMAKE_CURRENT_LIST_DIR}/logical.cpp
  ${CMAKE_CURRENT_LIST_DIR}/compare_to_constant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edge_detector.cpp)

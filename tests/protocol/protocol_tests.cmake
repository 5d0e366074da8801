orvel_add_test(block_check_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/block_check_test.cpp)
orvel_add_test(host_services_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/host_services_test.cpp)

# FLAG_CHECK to every dispatcher of blocks.h: the whole library is linked,
# so that the table's weak references all resolve.
orvel_add_test(flag_check_every_block_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flag_check_every_block_test.cpp)
target_include_directories(flag_check_every_block_test PRIVATE
  ${PROJECT_SOURCE_DIR}/CodeGen/Common/protocol)
target_link_options(flag_check_every_block_test PRIVATE
  "LINKER:--whole-archive" "$<TARGET_FILE:orvel_blocks>" "LINKER:--no-whole-archive")

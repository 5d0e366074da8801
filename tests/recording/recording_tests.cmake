orvel_add_test(recording_test SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/toFile_test.cpp
)

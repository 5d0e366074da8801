orvel_add_test(plot_recordings_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/plot_recordings_test.cpp)
target_compile_definitions(plot_recordings_test PRIVATE
  PLOT_TOOL="${PROJECT_SOURCE_DIR}/tools/plot/plot_recordings")

# The I/O board emulator: the firmware's protocol core built for Linux,
# serving a pseudo-terminal. The library is what tests link; the program is
# for users who run a model without a board.
add_library(ar2ino_emulator_lib STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ar2ino_emulator.cpp
  ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core/ar2ino_core.cpp)
target_include_directories(ar2ino_emulator_lib PUBLIC
  ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/firmware/ar2ino/src/core)
target_link_libraries(ar2ino_emulator_lib PUBLIC Threads::Threads)

add_executable(ar2ino_emulator ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(ar2ino_emulator PRIVATE ar2ino_emulator_lib)
install(TARGETS ar2ino_emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# What the block library exports (see exported_symbols_test.py).
add_test(NAME LibraryExportsOnlyItsInterface
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/exported_symbols_test.py
          $<TARGET_FILE:orvel_blocks> ${PROJECT_SOURCE_DIR}/CodeGen/Common/include
          ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu)

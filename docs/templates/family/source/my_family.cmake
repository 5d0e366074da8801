# One line on what the family holds. Name this file after its folder.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/my_block.cpp)
# A device family that needs a library not every machine has: make it an
# option that is ON by default and says clearly when it is off, as
# CodeGen/LinuxRT/comedi/comedi.cmake does.

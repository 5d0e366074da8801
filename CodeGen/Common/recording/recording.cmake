# Recordings of signals to CSV files.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/toFile.cpp
)

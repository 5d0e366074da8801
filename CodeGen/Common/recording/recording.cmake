# Recordings of signals to CSV files, and the cap on their size (orvel_recording.h).
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/toFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/orvel_recording.cpp
)

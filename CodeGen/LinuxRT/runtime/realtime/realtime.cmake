# Real-time execution of the model loop (-R, -c, -T of every model program):
# pacing on a grid of CLOCK_MONOTONIC deadlines, the grants real time needs,
# the timing report. The API is orvel_realtime.h.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/pacer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/realtime.cpp)

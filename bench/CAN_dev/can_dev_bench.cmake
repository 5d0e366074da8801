if(TARGET orvel_canopen_sim)
  orvel_add_benchmark(can_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/can_bench.cpp
    LIBS orvel_canopen_sim orvel_can_internals)
endif()

orvel_add_benchmark(pmsm_target_bench SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_target_bench.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pmsm_target_fused.cpp
  ${PROJECT_SOURCE_DIR}/pmsm_target_gen/pmsm_target.c)

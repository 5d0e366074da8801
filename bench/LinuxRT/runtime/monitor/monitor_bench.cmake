orvel_add_benchmark(monitor_bench SOURCES
  ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.c
  ${CMAKE_CURRENT_LIST_DIR}/monitor_bench.cpp)
target_include_directories(monitor_bench PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/monitor
  ${CMAKE_CURRENT_LIST_DIR})

orvel_add_benchmark(pmsm_sim_boucle_courant_bench SOURCES
  ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.c
  ${CMAKE_CURRENT_LIST_DIR}/simulation_bench.cpp
  ${PROJECT_SOURCE_DIR}/bench/recording/former_toFile.cpp)

# Pacing logic behind a scripted clock, and real -R runs of model programs.
orvel_add_test(pacer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacer_test.cpp)
target_include_directories(pacer_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/realtime)

orvel_add_test(realtime_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/realtime_program_test.cpp)
add_dependencies(realtime_program_test pmsm_target pmsm_sim_boucle_courant probe_model)
target_compile_definitions(realtime_program_test PRIVATE
  PMSM_TARGET_PATH="$<TARGET_FILE:pmsm_target>"
  PMSM_SIM_PATH="$<TARGET_FILE:pmsm_sim_boucle_courant>"
  PROBE_MODEL_PATH="$<TARGET_FILE:probe_model>")

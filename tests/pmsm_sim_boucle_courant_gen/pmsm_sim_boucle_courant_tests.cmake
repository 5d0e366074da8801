# Every block type the module calls, observed through the linker's --wrap:
# the passes of the module, with every block called through its dispatcher
# (the shipped module computes most outputs by the blocks' laws instead, in
# the same order and with the same results, which the tests of recordings
# check; the passes are the same).
if(TARGET orvel-gen)
  orvel_generate_model_module(pmsm_sim_boucle_courant
    ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml sim_dispatch_module
    GENERATOR_OPTIONS --dispatch)
else()
  set(sim_dispatch_module ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.c)
endif()
set(sim_block_types
  constant Div prod soustraction addition mult_prod_function mxmult integral css toFile
  Ia_function Ib_function pot_function pulse_function speed_function theta_elec_function
  duty1_function duty2_function duty3_function clarke_FLOAT_function clarke_inv_FLOAT_function
  park_transf_FLOAT_function park_transf_inv_FLOAT_function space_vector_FLOAT_function
  onduleur_function sin_FLOAT_function cos_FLOAT_function modulo_pi_function pid_FLOAT_function
  shift_left_function convert_to_FLOAT_function fem_function)
orvel_add_test(pmsm_sim_model_test SOURCES
  ${sim_dispatch_module}
  ${CMAKE_CURRENT_LIST_DIR}/call_log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/model_test.cpp)
foreach(type IN LISTS sim_block_types)
  target_link_options(pmsm_sim_model_test PRIVATE "LINKER:--wrap=${type}")
endforeach()
# Link-time optimisation resolves (and inlines) the calls before --wrap can
# redirect them; the library's fat objects serve a plain link.
set_target_properties(pmsm_sim_model_test PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)

orvel_add_test(pmsm_sim_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/program_test.cpp)
add_dependencies(pmsm_sim_program_test pmsm_sim_boucle_courant)
target_compile_definitions(pmsm_sim_program_test PRIVATE
  SIM_PROGRAM="$<TARGET_FILE:pmsm_sim_boucle_courant>"
  GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

orvel_add_test(pmsm_sim_stepping_test SOURCES
  ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.c
  ${CMAKE_CURRENT_LIST_DIR}/stepping_test.cpp)
target_compile_definitions(pmsm_sim_stepping_test PRIVATE
  GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden")

# The simulation diagram with its five continuous blocks choosing the
# Cash-Karp stepping by their text parameter, made from the shipped diagram at
# configure time and built through the generator as a user's diagram would be.
if(TARGET orvel-gen)
  file(READ ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml sim_diagram)
  string(REPLACE "model: pmsm_sim_boucle_courant\n" "model: pmsm_sim_cash_karp\n" sim_diagram "${sim_diagram}")
  string(REGEX REPLACE "(type: (integral|css)[^}\n]*)}" "\\1, str: cash-karp}" sim_diagram "${sim_diagram}")
  set(sim_cash_karp_diagram ${CMAKE_CURRENT_BINARY_DIR}/pmsm_sim_cash_karp.yaml)
  file(CONFIGURE OUTPUT ${sim_cash_karp_diagram} CONTENT "${sim_diagram}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml)
  orvel_add_model_program(pmsm_sim_cash_karp ${sim_cash_karp_diagram})
  add_dependencies(pmsm_sim_program_test pmsm_sim_cash_karp)
  target_compile_definitions(pmsm_sim_program_test PRIVATE
    SIM_CASH_KARP_PROGRAM="$<TARGET_FILE:pmsm_sim_cash_karp>")
endif()

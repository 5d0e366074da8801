# The generator and the block catalogue. Needs orvel-gen, a tool.
if(TARGET orvel-gen)
  orvel_add_test(c_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/c_text_test.cpp LIBS orvel_gen_core)
  # Hostile text in every field of a diagram: what orvel-gen writes compiles,
  # holds no code the diagram did not ask for, keeps the texts and is valid XML.
  add_test(NAME HostileTextFuzz
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/hostile_text_fuzz.py
                   $<TARGET_FILE:orvel-gen> ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml
                   ${CMAKE_C_COMPILER} ${CMAKE_NM} ${CMAKE_OBJDUMP}
                   ${PROJECT_SOURCE_DIR}/CodeGen/Common/include 150)
  # The reader as a library links the whole block library (for the blocks'
  # checks), so it is built apart from orvel_add_test's programs.
  add_executable(reader_library_test ${CMAKE_CURRENT_LIST_DIR}/reader_library_test.cpp)
  target_link_libraries(reader_library_test PRIVATE orvel_gen_reader GTest::gtest GTest::gtest_main)
  target_compile_definitions(reader_library_test PRIVATE
    ORVEL_CATALOGUE="${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml")
  gtest_discover_tests(reader_library_test DISCOVERY_TIMEOUT 60)
  orvel_add_test(generator_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_test.cpp)
  add_dependencies(generator_test orvel-gen)
  target_compile_definitions(generator_test PRIVATE
    ORVEL_GEN="$<TARGET_FILE:orvel-gen>"
    ORVEL_CATALOGUE="${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml"
    ORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # Small diagrams turned into model programs the way users build theirs.
  foreach(model gen_listed gen_dataflow gen_delay gen_substeps gen_rates)
    orvel_add_model_program(${model} ${CMAKE_CURRENT_LIST_DIR}/diagrams/${model}.yaml)
  endforeach()
  orvel_add_test(generated_models_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generated_models_test.cpp)
  add_dependencies(generated_models_test gen_listed gen_dataflow gen_delay gen_substeps gen_rates)
  target_compile_definitions(generated_models_test PRIVATE
    GEN_LISTED="$<TARGET_FILE:gen_listed>" GEN_DATAFLOW="$<TARGET_FILE:gen_dataflow>"
    GEN_DELAY="$<TARGET_FILE:gen_delay>" GEN_SUBSTEPS="$<TARGET_FILE:gen_substeps>"
    GEN_RATES="$<TARGET_FILE:gen_rates>")

  # A generated module linked into a test program of its own.
  orvel_generate_model_module(gen_table ${CMAKE_CURRENT_LIST_DIR}/diagrams/gen_table.yaml gen_table_module)
  orvel_add_test(model_table_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/model_table_test.cpp ${gen_table_module})
endif()

set(orvel_left_out_families)
if(NOT ORVEL_WITH_COMEDI)
  list(APPEND orvel_left_out_families comedi)
endif()
add_test(NAME CatalogueMatchesLibrary
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/catalogue_matches_library.py
                 $<TARGET_FILE:orvel_blocks> ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml ${PROJECT_SOURCE_DIR}
                 ${orvel_left_out_families})

# The two ways of computing the blocks: by their laws (the default) and by
# their dispatchers (--dispatch), on the laws diagram and on the shipped
# simulation, each built as a program of its own (the diagram renamed).
if(TARGET orvel-gen)
  function(orvel_dispatch_twin twin diagram)
    file(READ ${diagram} text)
    string(REGEX REPLACE "\nmodel: [A-Za-z_0-9]+\n" "\nmodel: ${twin}\n" text "${text}")
    set(renamed ${CMAKE_CURRENT_BINARY_DIR}/${twin}.yaml)
    file(CONFIGURE OUTPUT ${renamed} CONTENT "${text}" @ONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${diagram})
    orvel_generate_model_module(${twin} ${renamed} module GENERATOR_OPTIONS --dispatch)
    orvel_add_model_program(${twin} ${module})
  endfunction()
  orvel_add_model_program(gen_laws ${CMAKE_CURRENT_LIST_DIR}/diagrams/gen_laws.yaml)
  orvel_dispatch_twin(gen_laws_dispatch ${CMAKE_CURRENT_LIST_DIR}/diagrams/gen_laws.yaml)
  orvel_add_model_program(gen_feedback_laws ${CMAKE_CURRENT_LIST_DIR}/diagrams/gen_feedback_laws.yaml)
  orvel_dispatch_twin(gen_feedback_laws_dispatch ${CMAKE_CURRENT_LIST_DIR}/diagrams/gen_feedback_laws.yaml)
  orvel_dispatch_twin(pmsm_sim_dispatch
    ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml)

  # A chain longer than one part of a phase, both ways, in one test program.
  set(chain_script ${PROJECT_SOURCE_DIR}/bench/tools/generator/chain_diagram.py)
  set(chain_modules)
  foreach(chain chain601 chain601_dispatch)
    set(options)
    if(chain MATCHES "_dispatch$")
      set(options --dispatch)
    endif()
    add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${chain}.yaml
      COMMAND /usr/bin/python3 ${chain_script} 601 ${chain} ${CMAKE_CURRENT_BINARY_DIR}/${chain}.yaml
      DEPENDS ${chain_script} VERBATIM)
    orvel_generate_model_module(${chain} ${CMAKE_CURRENT_BINARY_DIR}/${chain}.yaml module
      GENERATOR_OPTIONS ${options})
    list(APPEND chain_modules ${module})
  endforeach()

  orvel_add_test(law_paths_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/law_paths_test.cpp ${chain_modules})
  add_dependencies(law_paths_test gen_laws gen_laws_dispatch gen_feedback_laws
                   gen_feedback_laws_dispatch pmsm_sim_dispatch pmsm_sim_boucle_courant)
  target_compile_definitions(law_paths_test PRIVATE
    GEN_LAWS="$<TARGET_FILE:gen_laws>" GEN_LAWS_DISPATCH="$<TARGET_FILE:gen_laws_dispatch>"
    GEN_FEEDBACK="$<TARGET_FILE:gen_feedback_laws>"
    GEN_FEEDBACK_DISPATCH="$<TARGET_FILE:gen_feedback_laws_dispatch>"
    SIM="$<TARGET_FILE:pmsm_sim_boucle_courant>" SIM_DISPATCH="$<TARGET_FILE:pmsm_sim_dispatch>")
endif()

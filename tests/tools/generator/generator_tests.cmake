# The generator and the block catalogue. Needs orvel-gen, a tool.
if(TARGET orvel-gen)
  orvel_add_test(c_text_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/c_text_test.cpp LIBS orvel_gen_core)
  orvel_add_test(generator_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generator_test.cpp)
  add_dependencies(generator_test orvel-gen)
  target_compile_definitions(generator_test PRIVATE
    ORVEL_GEN="$<TARGET_FILE:orvel-gen>"
    ORVEL_CATALOGUE="${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml"
    ORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  # Small diagrams turned into model programs the way users build theirs.
  foreach(model gen_listed gen_dataflow gen_delay gen_substeps)
    orvel_add_model_program(${model} ${CMAKE_CURRENT_LIST_DIR}/diagrams/${model}.yaml)
  endforeach()
  orvel_add_test(generated_models_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/generated_models_test.cpp)
  add_dependencies(generated_models_test gen_listed gen_dataflow gen_delay gen_substeps)
  target_compile_definitions(generated_models_test PRIVATE
    GEN_LISTED="$<TARGET_FILE:gen_listed>" GEN_DATAFLOW="$<TARGET_FILE:gen_dataflow>"
    GEN_DELAY="$<TARGET_FILE:gen_delay>" GEN_SUBSTEPS="$<TARGET_FILE:gen_substeps>")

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

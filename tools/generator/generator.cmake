# orvel-gen: the diagram-to-model-module generator, installed with the
# runtime together with the block catalogue it reads.
find_package(yaml-cpp REQUIRED)
# The reader, its checks and the writers, as a library: orvel-gen and the
# studio (tools/studio) link the same code, so both say the same things.
add_library(orvel_gen_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/c_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/law_calls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reference_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parameter_entries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/feedthrough.cpp
  ${CMAKE_CURRENT_LIST_DIR}/expression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_checks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/generator_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fmu_writer.cpp)
target_include_directories(orvel_gen_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvel_gen_core PUBLIC yaml-cpp)
target_include_directories(orvel_gen_core PRIVATE
  $<TARGET_PROPERTY:orvel_blocks,INTERFACE_INCLUDE_DIRECTORIES>)
# The reader runs the blocks' own checks: a program that reads diagrams
# links the whole block library through this, so that every dispatcher is
# found by its name (orvel_gen_core alone serves the writers' helpers).
add_library(orvel_gen_reader INTERFACE)
target_link_libraries(orvel_gen_reader INTERFACE orvel_gen_core
                      "$<LINK_LIBRARY:WHOLE_ARCHIVE,orvel_blocks>")
add_executable(orvel-gen ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(orvel-gen PRIVATE orvel_gen_reader)
# Found next to an installed program under share/orvel; from the build tree,
# the source tree's catalogue.
target_compile_definitions(orvel_gen_core PRIVATE
  ORVEL_SOURCE_CATALOGUE="${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml")
install(TARGETS orvel-gen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel)

# After editing the catalogue or a shipped diagram, rewrite what the tests
# compare against: cmake --build build --target block_reference shipped_modules
add_custom_target(block_reference
  COMMAND orvel-gen --catalogue ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml
          --reference ${PROJECT_SOURCE_DIR}/docs/blocks
  COMMENT "Writing the block reference into docs/blocks" VERBATIM)
add_custom_target(shipped_modules
  COMMAND orvel-gen --catalogue ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml --output-dir
          ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/pmsm_target_gen/pmsm_target.yaml
  COMMAND orvel-gen --catalogue ${PROJECT_SOURCE_DIR}/CodeGen/catalogue.yaml --output-dir
          ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant.yaml
  COMMENT "Regenerating the shipped model modules from their diagrams" VERBATIM)

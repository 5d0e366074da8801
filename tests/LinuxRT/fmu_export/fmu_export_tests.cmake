# The PI controller of docs/examples/fmu_export exported as an FMU: its
# description read back with the project's parser, the unit stepped by the
# FMUinterface block against the same module run directly, and the unit's
# refusals through its FMI functions.
set(fmu_example ${PROJECT_SOURCE_DIR}/docs/examples/fmu_export)
orvel_add_model_fmu(pi_controller ${fmu_example}/pi_controller.yaml)
set(pi_gen ${CMAKE_CURRENT_BINARY_DIR}/pi_controller_fmu/pi_controller_gen)
orvel_add_test(fmu_export_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmu_export_test.cpp ${pi_gen}/pi_controller.c
  LIBS ${CMAKE_DL_LIBS})
add_dependencies(fmu_export_test pi_controller_fmu)
target_compile_definitions(fmu_export_test PRIVATE
  FMU_ARCHIVE="${CMAKE_CURRENT_BINARY_DIR}/pi_controller.fmu"
  FMU_LIBRARY="$<TARGET_FILE:pi_controller_fmu_library>"
  FMU_DESCRIPTION="${pi_gen}/modelDescription.xml")
target_include_directories(fmu_export_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu/parser)

# A unit whose recording cannot be created where the importer runs, and one
# that gives its outputs at each step's end.
orvel_add_model_fmu(recording_unit ${CMAKE_CURRENT_LIST_DIR}/recording_unit.yaml)
orvel_add_model_fmu(delay_unit ${CMAKE_CURRENT_LIST_DIR}/delay_unit.yaml)
# A unit with a block at a slower rate.
orvel_add_model_fmu(rate_unit ${CMAKE_CURRENT_LIST_DIR}/rate_unit.yaml)

# The units through a small importer of their own, as simulation tools load them.
orvel_add_test(fmu_export_importer_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmu_export_importer_test.cpp LIBS ${CMAKE_DL_LIBS})
add_dependencies(fmu_export_importer_test pi_controller_fmu recording_unit_fmu delay_unit_fmu
                 rate_unit_fmu)
target_compile_definitions(fmu_export_importer_test PRIVATE
  FMU_ARCHIVE="${CMAKE_CURRENT_BINARY_DIR}/pi_controller.fmu"
  FMU_LIBRARY="$<TARGET_FILE:pi_controller_fmu_library>"
  FMU_DESCRIPTION="${pi_gen}/modelDescription.xml"
  RECORDING_UNIT_LIBRARY="$<TARGET_FILE:recording_unit_fmu_library>"
  RECORDING_UNIT_DESCRIPTION="${CMAKE_CURRENT_BINARY_DIR}/recording_unit_fmu/recording_unit_gen/modelDescription.xml"
  DELAY_UNIT_ARCHIVE="${CMAKE_CURRENT_BINARY_DIR}/delay_unit.fmu"
  DELAY_UNIT_LIBRARY="$<TARGET_FILE:delay_unit_fmu_library>"
  DELAY_UNIT_DESCRIPTION="${CMAKE_CURRENT_BINARY_DIR}/delay_unit_fmu/delay_unit_gen/modelDescription.xml"
  RATE_UNIT_LIBRARY="$<TARGET_FILE:rate_unit_fmu_library>"
  RATE_UNIT_DESCRIPTION="${CMAKE_CURRENT_BINARY_DIR}/rate_unit_fmu/rate_unit_gen/modelDescription.xml"
  ORVEL_NM="${CMAKE_NM}")
target_include_directories(fmu_export_importer_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu/parser)

# A unit whose library could end its importer's process is not built.
add_library(exiting_block MODULE ${CMAKE_CURRENT_LIST_DIR}/exiting_block.c)
add_test(NAME UnitThatCanEndItsImporterIsRemoved
  COMMAND /bin/sh ${CMAKE_CURRENT_LIST_DIR}/unit_exit_check.sh ${CMAKE_COMMAND}
          ${PROJECT_SOURCE_DIR}/cmake/OrvelModelFmu.cmake ${CMAKE_NM}
          $<TARGET_FILE:exiting_block> $<TARGET_FILE:pi_controller_fmu_library>
          ${CMAKE_CURRENT_BINARY_DIR}/unit_exit_check)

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

# One fmi2DoStep of one period of the exported PI controller against one
# direct call of the same module's per-period entry point. The unit is built
# by the tests' fragment (tests/LinuxRT/fmu_export).
if(TARGET pi_controller_fmu_library)
  orvel_add_benchmark(fmu_export_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmu_export_bench.cpp
    ${CMAKE_BINARY_DIR}/tests/pi_controller_fmu/pi_controller_gen/pi_controller.c
    LIBS ${CMAKE_DL_LIBS})
  add_dependencies(fmu_export_bench pi_controller_fmu)
  target_compile_definitions(fmu_export_bench PRIVATE
    FMU_LIBRARY="$<TARGET_FILE:pi_controller_fmu_library>"
    FMU_DESCRIPTION="${CMAKE_BINARY_DIR}/tests/pi_controller_fmu/pi_controller_gen/modelDescription.xml")
  target_include_directories(fmu_export_bench PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu/parser)
endif()

# cmake --install: headers (installed by CodeGen), the block library, the main
# program source with the model-program function, the CMake package, the
# examples the docs point to; the tools (orvel-gen with the catalogue,
# orvel-pack-fmu, plot_recordings, orvel-sweep, the simulators) and the
# shipped model programs install from their own folders.
# Users then write, in their own project:
#   find_package(OrvelRT REQUIRED)
#   orvel_add_model_program(mymodel mymodel_gen/mymodel.c)
#   orvel_add_model_program(mymodel mymodel.yaml)     (a diagram, through orvel-gen)
include(CMakePackageConfigHelpers)

set(ORVEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvelRT)
set_target_properties(orvel_blocks PROPERTIES EXPORT_NAME blocks)
install(TARGETS orvel_blocks EXPORT OrvelRTTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT OrvelRTTargets NAMESPACE orvel:: DESTINATION ${ORVEL_CMAKE_DIR})

install(FILES CodeGen/LinuxRT/linux_main.cpp CodeGen/LinuxRT/fmu_export/fmi2_unit.cpp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/orvel)
# The block library embeds the monitor page's chart library: its licence
# travels with it.
install(FILES CodeGen/LinuxRT/runtime/monitor/web/vendor/uPlot.LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The examples the docs point to. The sweep example names the simulation by
# its place in a build tree; installed, it names the installed program.
set(orvel_examples_dir ${CMAKE_INSTALL_DATADIR}/orvel/examples)
install(DIRECTORY docs/examples/ DESTINATION ${orvel_examples_dir} PATTERN sweeps EXCLUDE)
file(READ docs/examples/sweeps/current_loop.yaml orvel_sweep_example)
file(RELATIVE_PATH orvel_sweep_program /prefix/${orvel_examples_dir}/sweeps
  /prefix/${CMAKE_INSTALL_BINDIR}/pmsm_sim_boucle_courant)
string(REPLACE "../../../build/pmsm_sim_boucle_courant_gen/pmsm_sim_boucle_courant"
  "${orvel_sweep_program}" orvel_sweep_example "${orvel_sweep_example}")
string(REPLACE "From the top of the tree, after tools/run_simulation has built it:\n#   tools/sweep/sweep docs/examples/sweeps/current_loop.yaml -o results/sweep"
  "Installed, from any directory:\n#   orvel-sweep PREFIX/${orvel_examples_dir}/sweeps/current_loop.yaml -o sweep"
  orvel_sweep_example "${orvel_sweep_example}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/examples/sweeps/current_loop.yaml "${orvel_sweep_example}")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/examples/sweeps/current_loop.yaml
  DESTINATION ${orvel_examples_dir}/sweeps)
install(FILES cmake/OrvelModelProgram.cmake cmake/OrvelModelFmu.cmake
  cmake/FindCivetWeb.cmake DESTINATION ${ORVEL_CMAKE_DIR})

configure_package_config_file(cmake/OrvelRTConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OrvelRTConfig.cmake
  INSTALL_DESTINATION ${ORVEL_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_DATADIR CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvelRTConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/OrvelRTConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/OrvelRTConfigVersion.cmake
  DESTINATION ${ORVEL_CMAKE_DIR})

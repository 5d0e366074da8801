# cmake --install: headers (installed by CodeGen), the block library, the main
# program source with the model-program function, and the model programs.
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

# cmake --install gives users what they need to build their own model program.
# Sanitizer builds are left out: their link flags are not part of the package.
if(NOT ORVEL_SANITIZE)
  add_test(NAME InstallAndBuildUserModel
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_smoke.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(InstallAndBuildUserModel PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()

# The tree built and installed as the README tells a user to, then what a
# user of the installed tree does with it. It builds a tree of its own, so
# sanitizer runs leave it to the normal one.
if(NOT ORVEL_SANITIZE)
  add_test(NAME InstallAndBuildUserModel
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/install_smoke.sh ${PROJECT_SOURCE_DIR})
  # The longest test, started first: it counts as one processor although its
  # build takes all of them for a while, so that the tests that spend their
  # time waiting run beside it instead of after it.
  set_tests_properties(InstallAndBuildUserModel PROPERTIES TIMEOUT 600 COST 10000)
endif()

# Test units: FMUs compiled from the project's own C sources and packed into
# .fmu archives like any exported unit (modelDescription.xml at the root, the
# library in binaries/linux64/, the resources beside them). Included by every
# fragment that uses them.
include_guard(GLOBAL)

set(ORVEL_TEST_FMU_DIR ${PROJECT_BINARY_DIR}/test_fmus CACHE INTERNAL "Packed test units")
set(orvel_units_src ${CMAKE_CURRENT_LIST_DIR})
add_custom_target(orvel_test_fmus)

# orvel_add_test_fmu(<name> IDENTIFIER <modelIdentifier> MODEL <model.c>
#                    [DEFINITIONS <d>...] [RESOURCES <file>...])
# Packs ${ORVEL_TEST_FMU_DIR}/<name>.fmu from units/<name>/modelDescription.xml.
function(orvel_add_test_fmu name)
  cmake_parse_arguments(U "" "IDENTIFIER;MODEL" "DEFINITIONS;RESOURCES" ${ARGN})
  set(stage ${ORVEL_TEST_FMU_DIR}/${name}.d)
  set(archive ${ORVEL_TEST_FMU_DIR}/${name}.fmu)
  set(lib orvel_test_unit_${name})
  add_library(${lib} MODULE ${orvel_units_src}/common/unit_skeleton.c ${U_MODEL})
  set_target_properties(${lib} PROPERTIES PREFIX "" OUTPUT_NAME ${U_IDENTIFIER}
    LIBRARY_OUTPUT_DIRECTORY ${stage}/binaries/linux64)
  target_include_directories(${lib} PRIVATE ${orvel_units_src}/common
    ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu/include)
  target_compile_definitions(${lib} PRIVATE ${U_DEFINITIONS})
  target_link_libraries(${lib} PRIVATE m)
  set(copies)
  foreach(r IN LISTS U_RESOURCES)
    list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy ${r} ${stage}/resources/)
  endforeach()
  add_custom_command(OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E copy ${orvel_units_src}/${name}/modelDescription.xml ${stage}/
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/resources
    ${copies}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}
            ${CMAKE_COMMAND} -E tar cf ${archive} --format=zip modelDescription.xml binaries resources
    DEPENDS ${lib} ${orvel_units_src}/${name}/modelDescription.xml ${U_RESOURCES}
    COMMENT "Packing test unit ${name}.fmu" VERBATIM)
  add_custom_target(orvel_test_fmu_${name} DEPENDS ${archive})
  add_dependencies(orvel_test_fmus orvel_test_fmu_${name})
endfunction()

set(orvel_feedthrough ${orvel_units_src}/feedthrough/model.c)
orvel_add_test_fmu(feedthrough IDENTIFIER feedthrough MODEL ${orvel_feedthrough})
orvel_add_test_fmu(lag IDENTIFIER lag MODEL ${orvel_units_src}/lag/model.c
  RESOURCES ${orvel_units_src}/lag/tau.txt)
orvel_add_test_fmu(status IDENTIFIER status_unit MODEL ${orvel_feedthrough}
  DEFINITIONS UNIT_STATUS_REQUESTS UNIT_GUID="{6f1c2f43-0000-4000-8000-5747e5000003}")
orvel_add_test_fmu(rc_names IDENTIFIER rc_names MODEL ${orvel_feedthrough}
  DEFINITIONS UNIT_RC_NAMES UNIT_GUID="{6f1c2f43-0000-4000-8000-0c0000000004}")
orvel_add_test_fmu(no_string_status IDENTIFIER no_string_status MODEL ${orvel_feedthrough}
  DEFINITIONS UNIT_NO_GET_STRING_STATUS UNIT_GUID="{6f1c2f43-0000-4000-8000-05505a000005}")
orvel_add_test_fmu(no_cosim IDENTIFIER no_cosim MODEL ${orvel_feedthrough}
  DEFINITIONS UNIT_GUID="{6f1c2f43-0000-4000-8000-00c051000006}")
orvel_add_test_fmu(refuse_step IDENTIFIER refuse_step MODEL ${orvel_feedthrough}
  DEFINITIONS UNIT_ALWAYS_REFUSE_STEP UNIT_GUID="{6f1c2f43-0000-4000-8000-2ef05e000007}")

# Scratch folders, hand-made archives and child processes for the FMU tests.
add_library(orvel_fmu_test_support STATIC ${orvel_units_src}/../fmu_test_support.cpp)
target_include_directories(orvel_fmu_test_support PUBLIC ${orvel_units_src}/.. ${LibArchive_INCLUDE_DIRS})
target_compile_definitions(orvel_fmu_test_support PUBLIC FMU_UNITS_DIR="${ORVEL_TEST_FMU_DIR}")
target_link_libraries(orvel_fmu_test_support PUBLIC ${LibArchive_LIBRARIES} orvel_test_support)
add_dependencies(orvel_fmu_test_support orvel_test_fmus)

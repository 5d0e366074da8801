# orvel_add_model_fmu(<model> <diagram>.yaml [RESOURCES <file>...])
#
# Exports a diagram as an FMI 2.0 co-simulation unit <model>.fmu in the
# current binary directory: orvel-gen --fmu writes the model module, the
# unit's variable table and modelDescription.xml from the diagram's fmu:
# section; the module, the blocks it uses and the FMI 2.0 adapter are linked
# into binaries/linux64/<model>.so, which exports only the fmi2 functions;
# orvel-pack-fmu packs the archive. The target <model>_fmu builds it.
#
#   orvel_add_model_fmu(pi_controller pi_controller.yaml)
#
# In the source tree the adapter, the generator and the packer come from the
# tree; an installed package sets ORVEL_FMU_ADAPTER_SOURCE, ORVEL_GENERATOR and
# ORVEL_FMU_PACKER before including this file.
#
# A unit runs in its importer's process, so a unit whose library refers to a
# function that ends the process (a block that calls exit when it fails) is
# not built: after linking, this file run as a script
#   cmake -DORVEL_UNIT_LIBRARY=LIB.so -DORVEL_NM=nm -P OrvelModelFmu.cmake
# lists the library's undefined symbols, and removes it with a message if
# one of them is exit, _exit, _Exit or quick_exit.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND "${ORVEL_NM}" -D --undefined-only "${ORVEL_UNIT_LIBRARY}"
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot list the symbols of ${ORVEL_UNIT_LIBRARY} with ${ORVEL_NM}")
  endif()
  string(REGEX MATCH "[ \n]U (exit|_exit|_Exit|quick_exit)(@|\n)" ending "\n${symbols}")
  if(ending)
    file(REMOVE "${ORVEL_UNIT_LIBRARY}")
    get_filename_component(unit "${ORVEL_UNIT_LIBRARY}" NAME)
    message(FATAL_ERROR "${unit} refers to ${CMAKE_MATCH_1}: a block of the model ends the "
            "process when it fails, which would end the importer's; the unit is not built")
  endif()
  return()
endif()
set(ORVEL_FMU_CMAKE_FILE "${CMAKE_CURRENT_LIST_FILE}")

if(NOT DEFINED ORVEL_FMU_ADAPTER_SOURCE)
  set(ORVEL_FMU_ADAPTER_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../CodeGen/LinuxRT/fmu_export/fmi2_unit.cpp")
endif()

function(orvel_add_model_fmu model diagram)
  cmake_parse_arguments(F "" "" "RESOURCES" ${ARGN})
  if(NOT model MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "orvel_add_model_fmu: '${model}' is not a C identifier")
  endif()
  get_filename_component(diagram "${diagram}" ABSOLUTE)
  if(DEFINED ORVEL_GENERATOR)
    set(generator "${ORVEL_GENERATOR}")
    set(generator_dep "${ORVEL_GENERATOR}")
  elseif(TARGET orvel-gen)
    set(generator "$<TARGET_FILE:orvel-gen>")
    set(generator_dep orvel-gen)
  else()
    message(FATAL_ERROR "orvel_add_model_fmu(${model}): the generator orvel-gen is not part of this build")
  endif()
  if(DEFINED ORVEL_FMU_PACKER)
    set(packer "${ORVEL_FMU_PACKER}")
    set(packer_dep "${ORVEL_FMU_PACKER}")
  else()
    set(packer "$<TARGET_FILE:orvel-pack-fmu>")
    set(packer_dep orvel-pack-fmu)
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${model}_fmu")
  set(gen "${dir}/${model}_gen")
  add_custom_command(OUTPUT "${gen}/${model}.c" "${gen}/${model}_fmu.c" "${gen}/modelDescription.xml"
    COMMAND "${generator}" --catalogue "${ORVEL_CATALOGUE}" --model ${model} --output-dir "${dir}"
            --fmu "${diagram}"
    DEPENDS "${diagram}" "${ORVEL_CATALOGUE}" ${generator_dep}
    COMMENT "Generating the FMU ${model} from ${diagram}"
    VERBATIM)

  # The unit's library: only the fmi2 functions leave it, so its copies of the
  # blocks never meet an importer's own.
  set(script "${dir}/exports.map")
  file(WRITE "${script}" "{\n  global: fmi2*;\n  local: *;\n};\n")
  set(library ${model}_fmu_library)
  add_library(${library} MODULE ${ORVEL_FMU_ADAPTER_SOURCE} "${gen}/${model}.c" "${gen}/${model}_fmu.c")
  set_target_properties(${library} PROPERTIES PREFIX "" OUTPUT_NAME ${model}
    LIBRARY_OUTPUT_DIRECTORY "${dir}/binaries/linux64")
  target_compile_definitions(${library} PRIVATE ORVEL_MODEL=${model})
  target_link_libraries(${library} PRIVATE orvel::blocks)
  target_link_options(${library} PRIVATE "-Wl,--version-script=${script}" -Wl,--no-undefined)
  add_custom_command(TARGET ${library} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DORVEL_UNIT_LIBRARY=$<TARGET_FILE:${library}>"
            "-DORVEL_NM=${CMAKE_NM}" -P "${ORVEL_FMU_CMAKE_FILE}"
    VERBATIM)

  set(archive "${CMAKE_CURRENT_BINARY_DIR}/${model}.fmu")
  add_custom_command(OUTPUT "${archive}"
    COMMAND "${packer}" "${archive}" "${gen}/modelDescription.xml" "$<TARGET_FILE:${library}>" ${F_RESOURCES}
    DEPENDS ${library} "${gen}/modelDescription.xml" ${packer_dep} ${F_RESOURCES}
    COMMENT "Packing ${model}.fmu"
    VERBATIM)
  add_custom_target(${model}_fmu ALL DEPENDS "${archive}")
endfunction()

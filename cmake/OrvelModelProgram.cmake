# orvel_add_model_program(<model> <module sources>...)
#
# Turns a generated model module into a model program named <model>: the
# module's sources are compiled with the one main program, which calls the
# module's entry points <model>_get_tsamp, <model>_init, <model>_isr and
# <model>_end, and linked with the block library.
#
#   orvel_add_model_program(pmsm_target pmsm_target_gen/pmsm_target.c)
# In the source tree the main program sits under CodeGen; an installed package
# sets ORVEL_MAIN_SOURCE to its installed copy before including this file.
if(NOT DEFINED ORVEL_MAIN_SOURCE)
  set(ORVEL_MAIN_SOURCE "${CMAKE_CURRENT_LIST_DIR}/../CodeGen/LinuxRT/linux_main.cpp")
endif()

function(orvel_add_model_program model)
  if(NOT ARGN)
    message(FATAL_ERROR "orvel_add_model_program(${model}): no module source given")
  endif()
  if(NOT model MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "orvel_add_model_program: '${model}' is not a C identifier")
  endif()
  add_executable(${model} ${ORVEL_MAIN_SOURCE} ${ARGN})
  target_compile_definitions(${model} PRIVATE ORVEL_MODEL=${model})
  target_link_libraries(${model} PRIVATE orvel::blocks)
endfunction()

# Generating the larger shipped model, timed beside compiling its module.
if(TARGET orvel-gen)
  add_custom_command(TARGET bench POST_BUILD
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/generator_bench.sh $<TARGET_FILE:orvel-gen> ${PROJECT_SOURCE_DIR}
            ${CMAKE_C_COMPILER}
    VERBATIM)
  add_dependencies(bench orvel-gen)
endif()

# Compile time of generated modules of 100, 1000 and 10,000 blocks.
if(TARGET orvel-gen)
  add_custom_command(TARGET bench POST_BUILD
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/module_compile_time.sh $<TARGET_FILE:orvel-gen> ${PROJECT_SOURCE_DIR}
            ${CMAKE_C_COMPILER}
    VERBATIM)
endif()

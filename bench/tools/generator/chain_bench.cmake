# The cost per block of a generated chain (chain_diagram.py) of 10 to 10,000
# blocks, computed by the blocks' laws (the default) and by their dispatchers
# (--dispatch), beside straight-line C of the same arithmetic.
if(TARGET orvel-gen)
  set(chain_script ${CMAKE_CURRENT_LIST_DIR}/chain_diagram.py)
  set(chain_sources)
  foreach(n 10 100 1000 10000)
    foreach(form laws dispatch)
      set(model bench_chain${n}_${form})
      set(options)
      if(form STREQUAL "dispatch")
        set(options --dispatch)
      endif()
      add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${model}.yaml
        COMMAND /usr/bin/python3 ${chain_script} ${n} ${model} ${CMAKE_CURRENT_BINARY_DIR}/${model}.yaml
        DEPENDS ${chain_script} VERBATIM)
      orvel_generate_model_module(${model} ${CMAKE_CURRENT_BINARY_DIR}/${model}.yaml module
        GENERATOR_OPTIONS ${options})
      list(APPEND chain_sources ${module})
    endforeach()
    set(straight ${CMAKE_CURRENT_BINARY_DIR}/bench_chain${n}_straight.c)
    add_custom_command(OUTPUT ${straight}
      COMMAND /usr/bin/python3 ${chain_script} --straight ${n} bench_chain${n}_straight ${straight}
      DEPENDS ${chain_script} VERBATIM)
    list(APPEND chain_sources ${straight})
  endforeach()
  orvel_add_benchmark(chain_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/chain_bench.cpp ${chain_sources})
endif()

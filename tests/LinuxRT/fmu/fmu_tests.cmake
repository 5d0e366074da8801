# Model-description parser, FMU loader, and a fuzz target for the parser.
include(${CMAKE_CURRENT_LIST_DIR}/units/units.cmake)

orvel_add_test(fmu_xml_parser_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/xml_parser_test.cpp
  LIBS orvel_fmu_test_support)
orvel_add_test(fmu_fun_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmu_fun_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/c_headers.c LIBS orvel_fmu_test_support)

# The fuzz target needs clang's libFuzzer; it is built apart from the rest,
# with its own sanitizers, and run over the seed corpus for a bounded time.
find_program(ORVEL_CLANGXX NAMES clang++ clang++-14)
if(ORVEL_CLANGXX)
  set(fuzz_bin ${CMAKE_CURRENT_BINARY_DIR}/fmu_xml_parser_fuzzer)
  set(fmu_src ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/fmu)
  set(fuzz_sources ${CMAKE_CURRENT_LIST_DIR}/fuzz/xml_parser_fuzz.cpp
    ${fmu_src}/parser/XmlParserCApi.cpp ${fmu_src}/parser/fmu20/XmlParser.cpp
    ${fmu_src}/parser/fmu20/XmlElement.cpp)
  set(fuzz_includes)
  foreach(d ${fmu_src}/include ${fmu_src}/parser ${fmu_src}/parser/fmu20 ${LIBXML2_INCLUDE_DIRS})
    list(APPEND fuzz_includes -I${d})
  endforeach()
  add_custom_command(OUTPUT ${fuzz_bin}
    COMMAND ${ORVEL_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=all ${fuzz_includes} ${fuzz_sources} ${LIBXML2_LIBRARIES}
            -o ${fuzz_bin}
    DEPENDS ${fuzz_sources}
    COMMENT "Building the model-description fuzz target" VERBATIM)
  add_custom_target(fmu_xml_parser_fuzz_target ALL DEPENDS ${fuzz_bin})
  add_test(NAME fmu_xml_parser_fuzz
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
            ${fuzz_bin} -max_total_time=20 -timeout=5 -rss_limit_mb=2048 -close_fd_mask=1
            -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz_
            ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus ${CMAKE_CURRENT_LIST_DIR}/fuzz/corpus)
  set_tests_properties(fmu_xml_parser_fuzz PROPERTIES FIXTURES_REQUIRED fmu_fuzz_corpus)
  add_test(NAME fmu_xml_parser_fuzz_corpus
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus)
  set_tests_properties(fmu_xml_parser_fuzz_corpus PROPERTIES FIXTURES_SETUP fmu_fuzz_corpus)
else()
  message(STATUS "clang++ not found: the model-description fuzz target is not built")
endif()

# The FMU co-simulation block, driving the test units.
orvel_add_test(FMUinterface_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/FMUinterface_test.cpp
  LIBS orvel_fmu_test_support)

# A model program with an FMU block and a recorder, run as a user runs it.
orvel_add_model_program(fmu_model ${CMAKE_CURRENT_LIST_DIR}/fmu_model.c)
target_include_directories(fmu_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
orvel_add_test(fmu_model_program_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fmu_model_program_test.cpp
  LIBS orvel_fmu_test_support)
add_dependencies(fmu_model_program_test fmu_model)
target_compile_definitions(fmu_model_program_test PRIVATE FMU_MODEL_PATH="$<TARGET_FILE:fmu_model>")

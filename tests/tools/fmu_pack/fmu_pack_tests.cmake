# orvel-pack-fmu, run as a program: archives it writes and inputs it refuses.
find_package(LibArchive REQUIRED)
orvel_add_test(pack_fmu_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pack_fmu_test.cpp
               LIBS LibArchive::LibArchive)
add_dependencies(pack_fmu_test orvel-pack-fmu)
target_compile_definitions(pack_fmu_test PRIVATE PACK_FMU="$<TARGET_FILE:orvel-pack-fmu>")

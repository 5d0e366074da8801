# orvel-pack-fmu: packs an exported unit into its .fmu archive.
find_package(LibArchive REQUIRED)
add_executable(orvel-pack-fmu ${CMAKE_CURRENT_LIST_DIR}/pack_fmu.cpp)
target_link_libraries(orvel-pack-fmu PRIVATE LibArchive::LibArchive)
install(TARGETS orvel-pack-fmu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

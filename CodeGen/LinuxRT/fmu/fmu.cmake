# FMI 2.0 support: the co-simulation block, the model-description parser and
# its flat C interface, the FMI headers, and the loader that unpacks a unit
# and binds its library.
find_package(LibArchive REQUIRED)

set(orvel_fmu_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(orvel_blocks PRIVATE
  ${orvel_fmu_dir}/FMUinterface.cpp
  ${orvel_fmu_dir}/fmu_fun.cpp
  ${orvel_fmu_dir}/parser/XmlParserCApi.cpp
  ${orvel_fmu_dir}/parser/fmu20/XmlParser.cpp
  ${orvel_fmu_dir}/parser/fmu20/XmlElement.cpp)
target_include_directories(orvel_blocks
  PUBLIC
    $<BUILD_INTERFACE:${orvel_fmu_dir}>
    $<BUILD_INTERFACE:${orvel_fmu_dir}/include>
    $<BUILD_INTERFACE:${orvel_fmu_dir}/parser>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/orvel/fmu>
  PRIVATE
    ${orvel_fmu_dir}/parser/fmu20)
target_link_libraries(orvel_blocks PUBLIC LibXml2::LibXml2 LibArchive::LibArchive ${CMAKE_DL_LIBS})

# What a user's own code needs to drive a unit: the FMU record, the loader, the
# flat description interface and the FMI 2.0 headers.
install(FILES
  ${orvel_fmu_dir}/fmi2.h
  ${orvel_fmu_dir}/fmu_fun.h
  ${orvel_fmu_dir}/parser/XmlParserCApi.h
  ${orvel_fmu_dir}/include/fmi2TypesPlatform.h
  ${orvel_fmu_dir}/include/fmi2FunctionTypes.h
  ${orvel_fmu_dir}/include/fmi2Functions.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvel/fmu)

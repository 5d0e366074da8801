# The live monitor (-m): civetweb serves a page embedded in the library
# (orvel_embed_files, cmake/OrvelEmbedFiles.cmake).

# Debian's civetweb has no pkg-config file, and its CMake package names a
# server program that the library package does not ship: FindCivetWeb.cmake
# (installed with our package) finds the library itself.
find_package(CivetWeb REQUIRED)
# The messages are read and written with nlohmann-json (header only: the
# installed library does not need it).
find_package(nlohmann_json 3 REQUIRED)

# The chart library is committed as the built files npm gives at the version
# the lock file pins (tools/refresh_web_assets refreshes them), so building
# needs neither a JavaScript toolchain nor a network.
set(orvel_monitor_web ${CMAKE_CURRENT_LIST_DIR}/web)
set(orvel_monitor_vendor ${orvel_monitor_web}/vendor)
set(orvel_monitor_out ${CMAKE_CURRENT_BINARY_DIR}/monitor_web)
set(orvel_monitor_files
  "/index.html|text/html|${orvel_monitor_web}/index.html"
  "/monitor.js|text/javascript|${orvel_monitor_web}/monitor.js"
  "/monitor.css|text/css|${orvel_monitor_web}/monitor.css"
  "/uPlot.iife.min.js|text/javascript|${orvel_monitor_vendor}/uPlot.iife.min.js"
  "/uPlot.min.css|text/css|${orvel_monitor_vendor}/uPlot.min.css")
orvel_embed_files(OUT ${orvel_monitor_out}/monitor_assets.cpp NAMESPACE orvel::monitor
  FILES ${orvel_monitor_files})

target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/monitor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/websocket.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/params.cpp
  ${orvel_monitor_out}/monitor_assets.cpp)
set_source_files_properties(${orvel_monitor_out}/monitor_assets.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(orvel_blocks PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvel_blocks PUBLIC CivetWeb::CivetWeb)
target_link_libraries(orvel_blocks PRIVATE $<BUILD_INTERFACE:nlohmann_json::nlohmann_json>)

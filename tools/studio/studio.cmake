# orvel-studio: the diagram editor in the browser. It links the generator's
# reader and checks (orvel_gen_reader), so the page's messages are orvel-gen's,
# and serves its page with the monitor's server library.
find_package(CivetWeb REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
set(orvel_studio_web ${CMAKE_CURRENT_LIST_DIR}/web)
orvel_embed_files(OUT ${CMAKE_CURRENT_BINARY_DIR}/studio_assets.cpp NAMESPACE orvel::studio FILES
  "/index.html|text/html|${orvel_studio_web}/index.html"
  "/studio.js|text/javascript|${orvel_studio_web}/studio.js"
  "/studio.css|text/css|${orvel_studio_web}/studio.css"
  "/dagre.min.js|text/javascript|${orvel_studio_web}/vendor/dagre.min.js")
# The server's parts as a library, for the program and for the tests.
add_library(orvel_studio_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/studio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/diagram_doc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/checker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/job.cpp
  ${CMAKE_CURRENT_LIST_DIR}/project.cpp
  ${CMAKE_CURRENT_LIST_DIR}/monitor_link.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/studio_assets.cpp)
target_include_directories(orvel_studio_core PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(orvel_studio_core PUBLIC orvel_gen_reader CivetWeb::CivetWeb
                      nlohmann_json::nlohmann_json Threads::Threads)
add_executable(orvel-studio ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(orvel-studio PRIVATE orvel_studio_core)
install(TARGETS orvel-studio RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

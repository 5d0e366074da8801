# Pacing logic behind a scripted clock, and real -R runs of model programs.
orvel_add_test(pacer_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pacer_test.cpp)
target_include_directories(pacer_test PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/LinuxRT/runtime/realtime)

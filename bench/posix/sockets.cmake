# Socket blocks and their send queue.
# The blocks call get_priority_for_com; the stand-in services are compiled in
# directly, since the library comes after them on the benchmark's link line.
orvel_add_benchmark(posix_sockets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sockets_bench.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/fake_services.cpp)
orvel_add_benchmark(posix_tcpdqf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TCPdqf_bench.cpp)
foreach(b posix_sockets_bench posix_tcpdqf_bench)
  target_include_directories(${b} PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/posix
                             ${CMAKE_CURRENT_LIST_DIR})
endforeach()

# Socket blocks and their send queue.
orvel_add_benchmark(posix_sockets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/sockets_bench.cpp)
orvel_add_benchmark(posix_tcpdqf_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/TCPdqf_bench.cpp)
foreach(b posix_sockets_bench posix_tcpdqf_bench)
  target_include_directories(${b} PRIVATE ${PROJECT_SOURCE_DIR}/CodeGen/Common/posix
                             ${CMAKE_CURRENT_LIST_DIR})
endforeach()

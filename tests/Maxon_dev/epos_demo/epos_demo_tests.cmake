# A model program with EPOS blocks, run against canopen_sim.
if(TARGET canopen_sim)
  set(epos_demo_device "${CMAKE_CURRENT_BINARY_DIR}/epos_demo_can")
  orvel_add_model_program(epos_demo_model ${CMAKE_CURRENT_LIST_DIR}/epos_demo_model.c)
  target_compile_definitions(epos_demo_model PRIVATE EPOS_DEMO_CAN_DEVICE="${epos_demo_device}")
  target_include_directories(epos_demo_model PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

  orvel_add_test(epos_demo_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/epos_demo_test.cpp)
  add_dependencies(epos_demo_test epos_demo_model canopen_sim)
  target_compile_definitions(epos_demo_test PRIVATE
    EPOS_DEMO_CAN_DEVICE="${epos_demo_device}"
    EPOS_DEMO_MODEL_PATH="$<TARGET_FILE:epos_demo_model>"
    CANOPEN_SIM_PATH="$<TARGET_FILE:canopen_sim>")
endif()

# Discrete-time blocks: transfer function, state space, integrator,
# derivative, first-order filter, delay, moving average, zero-order hold, PID.
# Each holds discrete state advanced by FLAG_UPDATE after the output pass.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/discrete_tf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_ss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_integrator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/discrete_derivative.cpp
  ${CMAKE_CURRENT_LIST_DIR}/first_order_filter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/delay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/moving_average.cpp
  ${CMAKE_CURRENT_LIST_DIR}/zero_order_hold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pid_controller.cpp)

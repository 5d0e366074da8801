# Continuous-state blocks, advanced by the model's sub-step loop: exactly for
# an input held over the sub-step, or with GSL's Cash-Karp stepper.
target_sources(orvel_blocks PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/integral.cpp
  ${CMAKE_CURRENT_LIST_DIR}/css.cpp
)

# The stepping a block takes when its text parameter does not choose: the
# exact step of a held input, or the Cash-Karp stepping of earlier releases
# (for comparing against them).
set(ORVEL_CONTINUOUS_STEPPING "exact" CACHE STRING
  "Default stepping of integral and css: exact or cash-karp")
set_property(CACHE ORVEL_CONTINUOUS_STEPPING PROPERTY STRINGS exact cash-karp)
if(ORVEL_CONTINUOUS_STEPPING STREQUAL "cash-karp")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/integral.cpp ${CMAKE_CURRENT_LIST_DIR}/css.cpp
    PROPERTIES COMPILE_DEFINITIONS ORVEL_DEFAULT_STEPPING_CASH_KARP)
elseif(NOT ORVEL_CONTINUOUS_STEPPING STREQUAL "exact")
  message(FATAL_ERROR "ORVEL_CONTINUOUS_STEPPING is exact or cash-karp, not \"${ORVEL_CONTINUOUS_STEPPING}\"")
endif()

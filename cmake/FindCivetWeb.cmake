# FindCivetWeb: the civetweb C library (Debian's libcivetweb-dev).
#
# Defines the imported target CivetWeb::CivetWeb. Debian ships neither a
# pkg-config file nor a usable CMake package for the library alone (its
# package refers to the separate server program), hence this module; it is
# installed with Orvel RT's CMake package so that users' builds find the
# library the same way.
find_path(CivetWeb_INCLUDE_DIR civetweb.h)
find_library(CivetWeb_LIBRARY civetweb)
if(CivetWeb_INCLUDE_DIR AND EXISTS "${CivetWeb_INCLUDE_DIR}/civetweb.h")
  file(STRINGS "${CivetWeb_INCLUDE_DIR}/civetweb.h" civetweb_version_line
       REGEX "^#define CIVETWEB_VERSION \"[^\"]*\"")
  string(REGEX REPLACE ".*\"([^\"]*)\".*" "\\1" CivetWeb_VERSION "${civetweb_version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CivetWeb
  REQUIRED_VARS CivetWeb_LIBRARY CivetWeb_INCLUDE_DIR
  VERSION_VAR CivetWeb_VERSION)

if(CivetWeb_FOUND AND NOT TARGET CivetWeb::CivetWeb)
  add_library(CivetWeb::CivetWeb UNKNOWN IMPORTED)
  set_target_properties(CivetWeb::CivetWeb PROPERTIES
    IMPORTED_LOCATION "${CivetWeb_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${CivetWeb_INCLUDE_DIR}")
endif()
mark_as_advanced(CivetWeb_INCLUDE_DIR CivetWeb_LIBRARY)

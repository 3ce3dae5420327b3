# The version of this build, taken from project(Orvel VERSION ...), made
# available to C++ as build/generated/orvel_version.h (Orvel::ORVEL_VERSION).
# Link the interface target orvel_version to get its include directory.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orvel_version.h.in
               ${PROJECT_BINARY_DIR}/generated/orvel_version.h @ONLY)
add_library(orvel_version INTERFACE)
target_include_directories(orvel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

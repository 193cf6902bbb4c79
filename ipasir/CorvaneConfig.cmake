# Package configuration of an installed Corvane: find_package(Corvane) defines
# the imported target Corvane::ipasir, the IPASIR library with its header.
include("${CMAKE_CURRENT_LIST_DIR}/CorvaneTargets.cmake")

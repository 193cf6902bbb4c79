# Package configuration of an installed Corvane: find_package(Corvane) defines
# the imported target Corvane::ipasir, the IPASIR library with its header.
# The solver library reads compressed input through these.
include(CMakeFindDependencyMacro)
find_dependency(ZLIB)
find_dependency(BZip2)
find_dependency(LibLZMA)
include("${CMAKE_CURRENT_LIST_DIR}/CorvaneTargets.cmake")

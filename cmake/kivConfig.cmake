# find_package(kiv) gives the target kiv::kiv. The library is static, so its users link what it was built against.

include(CMakeFindDependencyMacro)

find_dependency(Threads)
find_dependency(Boost 1.74 COMPONENTS filesystem locale regex thread)
find_dependency(OpenSSL 3)
find_dependency(ZLIB)

find_dependency(PkgConfig)
pkg_check_modules(Argon2 REQUIRED QUIET IMPORTED_TARGET libargon2)
pkg_check_modules(CryptoPP REQUIRED QUIET IMPORTED_TARGET libcrypto++)
pkg_check_modules(WebSockets REQUIRED QUIET IMPORTED_TARGET libwebsockets)
pkg_check_modules(XxHash REQUIRED QUIET IMPORTED_TARGET libxxhash)

include("${CMAKE_CURRENT_LIST_DIR}/kivTargets.cmake")

# The installed libraries. scripts/setup names their Debian packages.

# Binding the thousands of symbols of Boost and Crypto++ takes a third of a short run, so a release carries its own
# copy of them. OpenSSL and libwebsockets stay shared, and get the system's security updates without a rebuild.
string(COMPARE EQUAL "${CMAKE_BUILD_TYPE}" Release release)
option(KIV_STATIC_CXX_LIBRARIES "Link Boost and Crypto++ statically" ${release})
set(Boost_USE_STATIC_LIBS ${KIV_STATIC_CXX_LIBRARIES})

find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem locale regex thread)
find_package(ICU REQUIRED COMPONENTS i18n uc)
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(Argon2 REQUIRED IMPORTED_TARGET libargon2)
pkg_check_modules(CryptoPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(WebSockets REQUIRED IMPORTED_TARGET libwebsockets)
pkg_check_modules(XxHash REQUIRED IMPORTED_TARGET libxxhash)

if(KIV_STATIC_CXX_LIBRARIES)
    find_library(CryptoPP_ARCHIVE NAMES libcrypto++.a libcryptopp.a HINTS ${CryptoPP_LIBRARY_DIRS} REQUIRED)
    set_property(TARGET PkgConfig::CryptoPP PROPERTY INTERFACE_LINK_LIBRARIES "${CryptoPP_ARCHIVE}")
    # An archive does not name the libraries that it needs.
    set_property(TARGET Boost::locale Boost::regex APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::i18n ICU::uc)
endif()

add_compile_definitions(OPENSSL_API_COMPAT=30000 OPENSSL_NO_DEPRECATED)

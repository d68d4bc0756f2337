# The installed libraries. scripts/setup names their Debian packages.

# Loading and binding shared libraries takes most of a short run: libcrypto alone, which Debian links with -z now,
# brings four thousand symbol bindings. So a release carries its own copy of every library but the C library, and
# must be rebuilt to get their updates, OpenSSL's among them.
string(COMPARE EQUAL "${CMAKE_BUILD_TYPE}" Release release)
option(KIV_STATIC_LIBRARIES "Link every library but the C library statically" ${release})
set(Boost_USE_STATIC_LIBS ${KIV_STATIC_LIBRARIES})

find_package(Threads REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS filesystem locale regex thread)
find_package(ICU REQUIRED COMPONENTS i18n uc)
if(KIV_STATIC_LIBRARIES)
    set(OPENSSL_USE_STATIC_LIBS TRUE)
    set(ZLIB_USE_STATIC_LIBS TRUE)
    # A build folder made before would keep the shared libraries that it found then.
    foreach(found OPENSSL_CRYPTO_LIBRARY OPENSSL_SSL_LIBRARY ZLIB_LIBRARY_RELEASE)
        if("${${found}}" MATCHES "\\.so")
            unset(${found} CACHE)
        endif()
    endforeach()
endif()
find_package(OpenSSL 3 REQUIRED)
find_package(ZLIB REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(Argon2 REQUIRED IMPORTED_TARGET libargon2)
pkg_check_modules(CryptoPP REQUIRED IMPORTED_TARGET libcrypto++)
pkg_check_modules(WebSockets REQUIRED IMPORTED_TARGET libwebsockets)
pkg_check_modules(XxHash REQUIRED IMPORTED_TARGET libxxhash)

# kiv_use_archive(<target> <archive> [<library it needs>...])
function(kiv_use_archive target archive)
    find_library(${archive}_ARCHIVE NAMES lib${archive}.a REQUIRED)
    foreach(property INTERFACE_LINK_LIBRARIES IMPORTED_LOCATION IMPORTED_LOCATION_RELEASE IMPORTED_LOCATION_DEBUG)
        get_target_property(value ${target} ${property})
        if(value)
            set_property(TARGET ${target} PROPERTY ${property} "${${archive}_ARCHIVE}")
        endif()
    endforeach()
    set_property(TARGET ${target} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${ARGN})
endfunction()

if(KIV_STATIC_LIBRARIES)
    find_library(icudata_ARCHIVE NAMES libicudata.a REQUIRED)
    find_library(cap_ARCHIVE NAMES libcap.a REQUIRED)
    # An archive does not name the libraries that it needs.
    kiv_use_archive(PkgConfig::CryptoPP crypto++)
    kiv_use_archive(PkgConfig::Argon2 argon2)
    kiv_use_archive(PkgConfig::XxHash xxhash)
    kiv_use_archive(PkgConfig::WebSockets websockets "${cap_ARCHIVE}" OpenSSL::SSL ZLIB::ZLIB)
    kiv_use_archive(ICU::uc icuuc "${icudata_ARCHIVE}" ${CMAKE_DL_LIBS})
    kiv_use_archive(ICU::i18n icui18n ICU::uc)
    set_property(TARGET Boost::locale Boost::regex APPEND PROPERTY INTERFACE_LINK_LIBRARIES ICU::i18n ICU::uc)
    add_link_options(-static-libstdc++ -static-libgcc)
endif()

add_compile_definitions(OPENSSL_API_COMPAT=30000 OPENSSL_NO_DEPRECATED)

# Language level, warnings, hardening and sanitizers for everything in the tree.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Paths relative to the checkout let clones and worktrees share one cache.
find_program(CCACHE ccache)
if(CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER env "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}" CCACHE_NOHASHDIR=1 "${CCACHE}")
endif()

add_compile_options(-Wall -Wextra -Wshadow -Wconversion -fno-semantic-interposition)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # g++ 12 reports an overlap in `"text" + std::string` that does not exist (GCC bug 105651).
    add_compile_options(-Wno-restrict)
else()
    # In C++ g++ leaves sign conversions out of -Wconversion; hold both compilers to one standard.
    add_compile_options(-Wno-sign-conversion)
endif()
add_link_options(LINKER:--as-needed)

if(CMAKE_BUILD_TYPE STREQUAL "Release")
    add_compile_definitions(_FORTIFY_SOURCE=2)
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -ffunction-sections -fdata-sections)
    add_link_options(LINKER:-z,relro LINKER:-z,now LINKER:-z,noexecstack LINKER:--gc-sections)
else()
    add_compile_definitions(_GLIBCXX_ASSERTIONS)
    find_program(MOLD mold)
    if(MOLD)
        add_link_options(-fuse-ld=mold)
    endif()
endif()

set(KIV_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize=")
if(KIV_SANITIZE)
    add_compile_options(-fsanitize=${KIV_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${KIV_SANITIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Crypto++'s headers use fences, which ThreadSanitizer does not model and g++ warns about.
        add_compile_options(-Wno-tsan)
    endif()
endif()

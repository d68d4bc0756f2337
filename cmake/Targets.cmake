# One library a folder, one test program a folder.

# Adds those of the folders that exist here: not every layer has tests of its own.
function(kiv_add_folders)
    foreach(folder IN LISTS ARGN)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt")
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()

# The sources in and below the current folder, less those of sub-folders that are targets of their own.
function(kiv_folder_sources result)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" *.cpp)
    file(GLOB nested CONFIGURE_DEPENDS RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" */CMakeLists.txt)
    foreach(list_file IN LISTS nested)
        cmake_path(GET list_file PARENT_PATH folder)
        list(FILTER sources EXCLUDE REGEX "^${folder}/")
    endforeach()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

# kiv_library(<name> [PUBLIC <layer>...] [PRIVATE <third-party library>...])
# A layer's library is named kiv_ and its folder, with _ for /: names of our own, beside any other library.
function(kiv_library name)
    kiv_folder_sources(sources)
    list(REMOVE_ITEM sources main.cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>")
    target_link_libraries(${name} ${ARGN})
endfunction()

# kiv_program(<name> <library>...)
# The folder's main.cpp; the rest of the folder is a library, so that tests can reach it.
function(kiv_program name)
    add_executable(${name} main.cpp)
    target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()

# kiv_test(<name> [THREADED] LIBRARIES <library>...)
# THREADED tests also run under ThreadSanitizer.
function(kiv_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg THREADED "" LIBRARIES)
    kiv_folder_sources(sources)
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} kiv_test_support GTest::gmock_main)
    # Optimising the tests' own code would double the build time and show nothing.
    target_compile_options(${name} PRIVATE -O0 -U_FORTIFY_SOURCE)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests/bin")

    set(label serial)
    if(arg_THREADED)
        set(label threaded)
        add_dependencies(threaded_tests ${name})
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                         PROPERTIES LABELS ${label} TIMEOUT 180)
endfunction()

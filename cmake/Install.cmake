# What `cmake --install` gives: kdel with its documents, and the kiv library as a CMake package.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

install(TARGETS kdel)
install(FILES docs/man/kdel.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES docs/man/kdel.conf.5 DESTINATION "${CMAKE_INSTALL_MANDIR}/man5")
install(FILES docs/kdel.conf TYPE DOC)

# The public headers reach the exception classes by their paths in this tree. Installed, those lie in kiv/detail, and
# each include of them says so, so that one include folder reaches every header by a name that begins with kiv/.
set(exception_layers runtime/core runtime/io product/services)
set(staged_dir "${PROJECT_BINARY_DIR}/installed_headers")

# install_header(SOURCE DESTINATION): installs SOURCE into DESTINATION with the includes of the exception headers moved.
function(install_header source destination)
    file(READ "${PROJECT_SOURCE_DIR}/${source}" text)
    foreach(layer IN LISTS exception_layers)
        string(REPLACE "#include \"${layer}/exception.h\"" "#include \"kiv/detail/${layer}/exception.h\"" text "${text}")
    endforeach()
    set(staged "${staged_dir}/${destination}/exception.h")
    file(WRITE "${staged}.new" "${text}")
    configure_file("${staged}.new" "${staged}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
    install(FILES "${staged}" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/${destination}")
endfunction()

install(DIRECTORY api/include/kiv TYPE INCLUDE REGEX "/include/kiv/exception\\.h$" EXCLUDE)
install_header(api/include/kiv/exception.h kiv)
foreach(layer IN LISTS exception_layers)
    install_header(${layer}/exception.h kiv/detail/${layer})
endforeach()

set_target_properties(kiv_api PROPERTIES OUTPUT_NAME kiv EXPORT_NAME kiv)
target_compile_features(kiv_api INTERFACE "$<INSTALL_INTERFACE:cxx_std_20>")
install(TARGETS kiv_api EXPORT kiv INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}")

# The layers under it, each named kiv_ and its folder.
list(FIND KIV_LAYERS api layer_count)
list(SUBLIST KIV_LAYERS 0 ${layer_count} internal_libraries)
list(TRANSFORM internal_libraries REPLACE / _)
list(TRANSFORM internal_libraries PREPEND kiv_)
install(TARGETS ${internal_libraries} EXPORT kiv)

set(package_dir "${CMAKE_INSTALL_LIBDIR}/cmake/kiv")
set(version_file "${PROJECT_BINARY_DIR}/kivConfigVersion.cmake")
write_basic_package_version_file("${version_file}" COMPATIBILITY SameMinorVersion)
install(EXPORT kiv NAMESPACE kiv:: FILE kivTargets.cmake DESTINATION "${package_dir}")
install(FILES cmake/kivConfig.cmake "${version_file}" DESTINATION "${package_dir}")

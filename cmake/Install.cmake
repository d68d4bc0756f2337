# What `cmake --install` gives: kdel with its documents, and the kiv library as a CMake package.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

install(TARGETS kdel)
install(FILES docs/man/kdel.1 DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES docs/man/kdel.conf.5 DESTINATION "${CMAKE_INSTALL_MANDIR}/man5")
install(FILES docs/kdel.conf TYPE DOC)

# The public headers reach the exception classes by their paths in this tree, so those get an include root of their own.
set(detail_dir "${CMAKE_INSTALL_INCLUDEDIR}/kiv/detail")
install(DIRECTORY api/include/kiv TYPE INCLUDE)
foreach(layer IN ITEMS runtime/core runtime/io product/services)
    install(FILES ${layer}/exception.h DESTINATION "${detail_dir}/${layer}")
endforeach()

set_target_properties(kiv_api PROPERTIES OUTPUT_NAME kiv EXPORT_NAME kiv)
target_compile_features(kiv_api INTERFACE "$<INSTALL_INTERFACE:cxx_std_20>")
install(TARGETS kiv_api EXPORT kiv INCLUDES DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" "${detail_dir}")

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

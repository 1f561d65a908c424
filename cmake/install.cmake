# What `cmake --install` gives. No installed file names the prefix, so the tree can be moved.
include(CMakePackageConfigHelpers)

set_target_properties(Zorva PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kox Zorva EXPORT ZorvaConfig)
install(DIRECTORY cell kox zorva TYPE INCLUDE FILES_MATCHING PATTERN "*.h")

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zorva)
install(EXPORT ZorvaConfig NAMESPACE Zorva:: DESTINATION ${package_dir})
write_basic_package_version_file(ZorvaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZorvaConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH includedir_from_libdir
     ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/zorva.pc.in zorva.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

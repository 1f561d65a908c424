# What `cmake --install` gives. No installed file names the prefix, so the tree can be moved.
include(CMakePackageConfigHelpers)

set_target_properties(Zorva PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kox Zorva EXPORT ZorvaConfig)

# A host program gets the headers that `zorva/zorva.h` includes, directly or not. These are the
# others, which only the libraries' own sources include. `tests/install/check` sees that what is
# installed is exactly what `zorva/zorva.h` reaches.
set(private_headers
    kox/attrlog/receiver.h
    zorva/attrlog/inbound.h
    zorva/attrlog/outbound.h
    zorva/attrlog/receiving.h
    zorva/attrlog/sending.h
    zorva/attrlog/stream_adapter_impl.h
    zorva/introspection/descriptor_cache.h
    zorva/introspection/registration.h
    zorva/introspection/row_operations.h
    zorva/model/operations.h)
file(GLOB_RECURSE public_headers RELATIVE ${PROJECT_SOURCE_DIR} CONFIGURE_DEPENDS
     cell/*.h kox/*.h zorva/*.h)
list(REMOVE_ITEM public_headers ${private_headers})
foreach(header IN LISTS public_headers)
  cmake_path(GET header PARENT_PATH folder)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${folder})
endforeach()

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Zorva)
install(EXPORT ZorvaConfig NAMESPACE Zorva:: DESTINATION ${package_dir})
write_basic_package_version_file(ZorvaConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZorvaConfigVersion.cmake DESTINATION ${package_dir})

file(RELATIVE_PATH includedir_from_libdir
     ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/zorva.pc.in zorva.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

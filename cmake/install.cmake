# What `cmake --install` gives. Only zorva.pc names the prefix, and `pkg-config --define-prefix`
# reads it from where that file is instead, so the tree can be moved.
include(CMakePackageConfigHelpers)

set_target_properties(Zorva PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS kox Zorva EXPORT ZorvaConfig)

# A host program gets the headers that `zorva/zorva.h` includes, directly or not. These are the
# others, which only the libraries' own sources include. `tests/install/check` sees that what is
# installed is exactly what `zorva/zorva.h` reaches.
set(private_headers
    kox/attrlog/receiver.h
    zorva/attrlog/crossing.h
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

# zorva.pc gives its folders as plain paths, which a program's rpath can hold even where the
# pkgconfig folder is not deployed. The prefix is known only when installing, since `--prefix` may
# name another than the build's, so the file is written then.
set(pc_prefix "@CMAKE_INSTALL_PREFIX@")
foreach(folder libdir includedir)
  string(TOUPPER "CMAKE_INSTALL_${folder}" variable)
  if(IS_ABSOLUTE "${${variable}}")
    set(pc_${folder} "${${variable}}")
  else()
    set(pc_${folder} "\${prefix}/${${variable}}")
  endif()
endforeach()
configure_file(cmake/zorva.pc.in zorva.pc.in @ONLY)
set(pc_file ${PROJECT_BINARY_DIR}/zorva.pc)
install(CODE "configure_file(\"${pc_file}.in\" \"${pc_file}\" @ONLY)")
install(FILES ${pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# SPDX-License-Identifier: LGPL-2.1-or-later
# Install rules of the headers and the programs, the pkg-config file and the
# CMake package. Every installed path is relative to the prefix, so a tree
# installed with `cmake --install build --prefix DIR` works from DIR alone.

option(OPTICS_INSTALL_RPATH
       "Give the installed programs a run path relative to themselves" ON)

# Relative paths between install directories, computed under a dummy root so
# that they do not depend on the prefix chosen at install time.
function(optics_relative_path out from to)
  if(IS_ABSOLUTE "${from}" OR IS_ABSOLUTE "${to}")
    message(FATAL_ERROR "liboptics installs relocatably only with relative "
                        "install directories (got ${from} and ${to})")
  endif()
  file(RELATIVE_PATH rel "/root/${from}" "/root/${to}")
  string(REGEX REPLACE "/$" "" rel "${rel}")
  if(rel STREQUAL "")
    set(rel ".")
  endif()
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

set(OPTICS_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(OPTICS_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/liboptics)
set(OPTICS_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/liboptics)
# Where the GIR and the typelib go; pkg-config and the CMake package name both.
set(OPTICS_GIRDIR ${CMAKE_INSTALL_DATADIR}/gir-1.0)
set(OPTICS_TYPELIBDIR ${CMAKE_INSTALL_LIBDIR}/girepository-1.0)

optics_relative_path(OPTICS_PC_PREFIX ${OPTICS_PKGCONFIGDIR} "")
configure_file(liboptics.pc.in ${CMAKE_CURRENT_BINARY_DIR}/liboptics.pc @ONLY)

install(TARGETS optics EXPORT liboptics-targets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The headers that include/CMakeLists.txt lists.
install(FILES ${OPTICS_PUBLIC_HEADERS} DESTINATION ${OPTICS_INCLUDEDIR})
install(FILES ${OPTICS_LAYER_HEADERS} DESTINATION ${OPTICS_INCLUDEDIR}/optics)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/liboptics.pc DESTINATION ${OPTICS_PKGCONFIGDIR})

include(CMakePackageConfigHelpers)
configure_package_config_file(cmake/liboptics-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/liboptics-config.cmake
  INSTALL_DESTINATION ${OPTICS_CMAKEDIR}
  PATH_VARS OPTICS_GIRDIR OPTICS_TYPELIBDIR)
# The soname changes with the major version, and so does compatibility.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/liboptics-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(EXPORT liboptics-targets NAMESPACE liboptics:: DESTINATION ${OPTICS_CMAKEDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/liboptics-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/liboptics-config-version.cmake
        DESTINATION ${OPTICS_CMAKEDIR})

# The programs find the library of their own prefix; distribution packages
# turn this off, their library lies on the system path.
if(OPTICS_INSTALL_RPATH)
  optics_relative_path(OPTICS_BIN_TO_LIB ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBDIR})
  set_target_properties(opticsctl optics-sim PROPERTIES
    INSTALL_RPATH "$ORIGIN/${OPTICS_BIN_TO_LIB}")
endif()
install(TARGETS opticsctl optics-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES tools/opticsctl.1 sim/optics-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES sim/default-device.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/optics-sim)

# SPDX-License-Identifier: LGPL-2.1-or-later
# Optics-0.vapi, generated from the GIR, so Vala programs use the library as
# they use GIO; and a Vala program in the tests that builds against it.
find_program(OPTICS_VAPIGEN vapigen)
find_program(OPTICS_VALAC valac)
set(OPTICS_HAVE_VALA OFF)
if(NOT OPTICS_HAVE_GIR OR NOT OPTICS_VAPIGEN OR NOT OPTICS_VALAC)
  return()
endif()
set(OPTICS_HAVE_VALA ON)

set(OPTICS_VAPI_DIR ${CMAKE_CURRENT_BINARY_DIR}/vala)
set(OPTICS_VAPI ${OPTICS_VAPI_DIR}/Optics-0.vapi)
set(OPTICS_VAPI_DEPS ${OPTICS_VAPI_DIR}/Optics-0.deps)
# The packages that a program using Optics-0 needs too: valac reads them here.
file(WRITE ${OPTICS_VAPI_DEPS} "glib-2.0\ngobject-2.0\ngio-2.0\n")

add_custom_command(OUTPUT ${OPTICS_VAPI}
  COMMAND ${OPTICS_VAPIGEN} --quiet --library=Optics-0 --pkg=gio-2.0
          --directory=${OPTICS_VAPI_DIR} ${OPTICS_GIR}
  DEPENDS ${OPTICS_GIR}
  COMMENT "Generating Optics-0.vapi from Optics-0.gir"
  VERBATIM)
add_custom_target(optics-vapi ALL DEPENDS ${OPTICS_VAPI})

# Where valac looks for the system's own bindings when the prefix is /usr.
install(FILES ${OPTICS_VAPI} ${OPTICS_VAPI_DEPS} DESTINATION ${CMAKE_INSTALL_DATADIR}/vala/vapi)

if(NOT OPTICS_TESTS)
  return()
endif()

# The test program links the library of the build tree, sanitized when it is,
# and finds it on its run path.
set(OPTICS_VALA_ZOOM ${CMAKE_CURRENT_BINARY_DIR}/tests/optics-vala-zoom)
set(OPTICS_VALA_ZOOM_SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/vala/zoom.vala)
set(OPTICS_VALA_CC_FLAGS
    -X -I${CMAKE_CURRENT_SOURCE_DIR}/include -X -I${CMAKE_CURRENT_BINARY_DIR}/include
    -X -L$<TARGET_FILE_DIR:optics> -X -loptics -X -Wl,-rpath,$<TARGET_FILE_DIR:optics>)
if(OPTICS_SANITIZE)
  list(APPEND OPTICS_VALA_CC_FLAGS -X -fsanitize=address,undefined -X -fno-omit-frame-pointer)
endif()
# A build's own C and link flags (the thread sanitizer's preset gives them so).
separate_arguments(OPTICS_VALA_BUILD_FLAGS UNIX_COMMAND
                   "${CMAKE_C_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
foreach(flag ${OPTICS_VALA_BUILD_FLAGS})
  list(APPEND OPTICS_VALA_CC_FLAGS -X ${flag})
endforeach()
set(OPTICS_VALAC_WERROR "")
if(OPTICS_WERROR)
  set(OPTICS_VALAC_WERROR --fatal-warnings)
endif()
add_custom_command(OUTPUT ${OPTICS_VALA_ZOOM}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/tests/vala
  COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER}
          ${OPTICS_VALAC} --quiet ${OPTICS_VALAC_WERROR} --vapidir=${OPTICS_VAPI_DIR}
          --pkg=Optics-0 --directory=${CMAKE_CURRENT_BINARY_DIR}/tests/vala
          ${OPTICS_VALA_CC_FLAGS} --output=${OPTICS_VALA_ZOOM} ${OPTICS_VALA_ZOOM_SOURCE}
  DEPENDS ${OPTICS_VALA_ZOOM_SOURCE} ${OPTICS_VAPI} optics
  COMMENT "Building the Vala test program against Optics-0.vapi"
  VERBATIM)
add_custom_target(optics-vala-zoom ALL DEPENDS ${OPTICS_VALA_ZOOM})
add_dependencies(program_tests optics-vala-zoom)
target_compile_definitions(program_tests PRIVATE OPTICS_VALA_ZOOM_FILE="${OPTICS_VALA_ZOOM}")

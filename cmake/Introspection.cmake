# SPDX-License-Identifier: LGPL-2.1-or-later
# The GIR and typelib of the public API (optics.h only: the lower layers are
# the tools' API, not the applications'), built whenever the scanner is found.
find_program(G_IR_SCANNER g-ir-scanner)
find_program(G_IR_COMPILER g-ir-compiler)

# Without them there is no GIR, and so no Python suite and no reference
# either; the feature summary says so.
if(NOT G_IR_SCANNER OR NOT G_IR_COMPILER)
  return()
endif()
set(OPTICS_HAVE_GIR ON)
# In a sanitizer build, the scanner's dumper program loads an instrumented
# library: it is linked with the sanitizers, leak checking off, as it frees
# little of what it holds at exit. The Python suite's interpreter gets their
# runtimes preloaded (cmake/TestEnvironment.cmake).
set(OPTICS_GIR_SCANNER_ENV CC=${CMAKE_C_COMPILER})
if(OPTICS_SANITIZE)
  list(APPEND OPTICS_GIR_SCANNER_ENV "LDFLAGS=-fsanitize=address,undefined"
       "ASAN_OPTIONS=detect_leaks=0")
endif()

# The scanner's and gi-docgen's warnings fail the build with the compiler's.
set(OPTICS_SCANNER_WERROR "")
set(OPTICS_DOCGEN_WERROR "")
if(OPTICS_WERROR)
  set(OPTICS_SCANNER_WERROR --warn-error)
  set(OPTICS_DOCGEN_WERROR --fatal-warnings)
endif()

set(OPTICS_GIR ${CMAKE_CURRENT_BINARY_DIR}/Optics-0.gir)
set(OPTICS_TYPELIB ${CMAKE_CURRENT_BINARY_DIR}/Optics-0.typelib)
# optics.h and the shared types it includes: the scanner reads the
# declarations and comments of the files it is given, not of their includes.
set(OPTICS_GIR_HEADERS ${CMAKE_CURRENT_SOURCE_DIR}/include/optics/types.h
    ${CMAKE_CURRENT_SOURCE_DIR}/include/optics.h)

add_custom_command(
  OUTPUT ${OPTICS_GIR}
  COMMAND ${CMAKE_COMMAND} -E env ${OPTICS_GIR_SCANNER_ENV}
          ${G_IR_SCANNER} --quiet --warn-all ${OPTICS_SCANNER_WERROR}
          --namespace=Optics --nsversion=0
          --symbol-prefix=optics --identifier-prefix=Optics
          --include=GLib-2.0 --include=Gio-2.0 --pkg=glib-2.0 --pkg=gio-2.0 --pkg-export=liboptics
          --c-include=optics.h
          --library=optics --library-path=$<TARGET_FILE_DIR:optics>
          -I${CMAKE_CURRENT_SOURCE_DIR}/include -I${CMAKE_CURRENT_BINARY_DIR}/include
          --output=${OPTICS_GIR}
          ${OPTICS_GIR_HEADERS}
  DEPENDS ${OPTICS_GIR_HEADERS} ${CMAKE_CURRENT_BINARY_DIR}/include/optics_version.h optics
  WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  COMMENT "Scanning optics.h into Optics-0.gir"
  VERBATIM)

add_custom_command(
  OUTPUT ${OPTICS_TYPELIB}
  COMMAND ${G_IR_COMPILER} --output=${OPTICS_TYPELIB} ${OPTICS_GIR}
  DEPENDS ${OPTICS_GIR}
  COMMENT "Compiling Optics-0.typelib"
  VERBATIM)

add_custom_target(optics-gir ALL DEPENDS ${OPTICS_GIR} ${OPTICS_TYPELIB})

install(FILES ${OPTICS_GIR} DESTINATION ${OPTICS_GIRDIR})
install(FILES ${OPTICS_TYPELIB} DESTINATION ${OPTICS_TYPELIBDIR})

# Debian's python3, the one that has PyGObject.
find_program(OPTICS_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(OPTICS_PYTHON3)
  execute_process(COMMAND ${OPTICS_PYTHON3} -c "import gi, pytest"
                  RESULT_VARIABLE OPTICS_PYTHON_MODULES_MISSING OUTPUT_QUIET ERROR_QUIET)
endif()

# The Python suite drives the typelib against optics-sim, as an application would.
if(OPTICS_TESTS AND OPTICS_PYTHON3)
  add_test(NAME reference_complete
    COMMAND ${OPTICS_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/docs/check_complete.py ${OPTICS_GIR})
  if(NOT OPTICS_PYTHON_MODULES_MISSING)
    set(OPTICS_HAVE_PYTHON_SUITE ON)
    add_test(NAME python_suite
      COMMAND ${OPTICS_PYTHON3} -m pytest -q -p no:cacheprovider
              ${CMAKE_CURRENT_SOURCE_DIR}/tests/python)
    set(OPTICS_PYTHON_ENV
        "GI_TYPELIB_PATH=${CMAKE_CURRENT_BINARY_DIR}"
        "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:optics>"
        "OPTICS_SIM=$<TARGET_FILE:optics-sim>"
        "OPTICS_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
        "PYTHONDONTWRITEBYTECODE=1"
        ${OPTICS_INTERPRETER_SANITIZER_ENV})
    set_tests_properties(python_suite PROPERTIES TIMEOUT 300 ENVIRONMENT "${OPTICS_PYTHON_ENV}")
  endif()
endif()

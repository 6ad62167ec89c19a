# SPDX-License-Identifier: LGPL-2.1-or-later
# The environment of every test: GLib's checks, the sanitizers' settings and,
# in the valgrind build, the memcheck wrapper for child processes and the
# shorter counts. tests/check_environment.py holds ctest's listing to it.
option(OPTICS_VALGRIND "Run every test process under valgrind memcheck" OFF)

set(OPTICS_TEST_ENV
  "G_DEBUG=fatal-warnings"
  "G_SLICE=always-malloc"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
if(OPTICS_VALGRIND)
  list(APPEND OPTICS_TEST_ENV "OPTICS_FUZZ_ITERATIONS=200")
  # The thread rounds run as child processes, each under memcheck too.
  list(APPEND OPTICS_TEST_ENV "OPTICS_THREAD_ROUNDS=6"
       "OPTICS_TEST_WRAPPER=${PROJECT_SOURCE_DIR}/tests/valgrind.sh")
endif()
# GLib is not instrumented: its reports are suppressed, ours are not.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
  list(APPEND OPTICS_TEST_ENV
       "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=0:exitcode=66")
endif()
# An interpreter that is not instrumented (python3, gjs) loads a sanitized
# library with the sanitizers' runtimes preloaded, leak checking off: it frees
# little of what it holds at exit.
set(OPTICS_INTERPRETER_SANITIZER_ENV "")
if(OPTICS_SANITIZE)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE OPTICS_LIBASAN OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libubsan.so
                  OUTPUT_VARIABLE OPTICS_LIBUBSAN OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(OPTICS_INTERPRETER_SANITIZER_ENV
      "LD_PRELOAD=${OPTICS_LIBASAN}:${OPTICS_LIBUBSAN}"
      "ASAN_OPTIONS=detect_leaks=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
string(REPLACE ";" "\n" _optics_env_lines "${OPTICS_TEST_ENV}")
file(WRITE ${PROJECT_BINARY_DIR}/test_environment.txt "${_optics_env_lines}\n")

# optics_test_environment(TEST...): the tests of the current directory get the
# whole environment, before the variables they set themselves (which win).
function(optics_test_environment)
  foreach(test ${ARGN})
    get_test_property(${test} ENVIRONMENT own)
    if(NOT own)
      set(own "")
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${OPTICS_TEST_ENV};${own}")
  endforeach()
endfunction()

# optics_discovered_test_environment(LIST_VARIABLE): the same for the tests
# that gtest_discover_tests(... TEST_LIST LIST_VARIABLE) finds when ctest
# runs. Its PROPERTIES option would split the list into property names.
function(optics_discovered_test_environment list_variable)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${list_variable}_environment.cmake)
  file(WRITE ${file}
       "set_tests_properties(\${${list_variable}} PROPERTIES ENVIRONMENT [==[${OPTICS_TEST_ENV}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# optics_directory_test_environment(): every test that add_test made in the
# current directory so far.
function(optics_directory_test_environment)
  get_property(tests DIRECTORY PROPERTY TESTS)
  optics_test_environment(${tests})
endfunction()

# The tests of the top directory are made after the subdirectories.
cmake_language(DEFER CALL optics_directory_test_environment)

# SPDX-License-Identifier: LGPL-2.1-or-later
# The C++ layer: the header-only optics.hpp, installed beside optics.h, its
# example, its tests (the suite's own file, and a small program built with
# every compiler, standard and exception setting at hand) and its benchmark.

install(FILES include/optics.hpp DESTINATION ${OPTICS_INCLUDEDIR})

# The twin of optics-status-async, on the C++ layer.
add_executable(optics-status-cxx examples/status.cpp)
target_link_libraries(optics-status-cxx PRIVATE optics)
set_target_properties(optics-status-cxx PROPERTIES CXX_STANDARD 20)
target_compile_options(optics-status-cxx PRIVATE -Wpedantic)

if(OPTICS_TESTS)
  target_compile_definitions(optics_tests PRIVATE
    OPTICS_STATUS_CXX_FILE="$<TARGET_FILE:optics-status-cxx>")
  add_dependencies(optics_tests optics-status-cxx)

  # The header with each compiler, -std=c++20 and c++23, with and without
  # exceptions, run against optics-sim. The sanitizer and valgrind builds run
  # the suite's own file; these programs do not link their instrumented library.
  if(NOT OPTICS_SANITIZE AND NOT OPTICS_VALGRIND)
    find_program(OPTICS_CLANGXX NAMES clang++-16 clang++-15 clang++-14 clang++)
    set(OPTICS_CXX_VARIANT_COMPILERS ${CMAKE_CXX_COMPILER})
    if(OPTICS_CLANGXX)
      list(APPEND OPTICS_CXX_VARIANT_COMPILERS ${OPTICS_CLANGXX})
    else()
      message(STATUS "no clang++: the C++ header is checked with ${CMAKE_CXX_COMPILER} only")
    endif()
    add_test(NAME cxx_variants
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/cxx_variants.sh
              ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR} $<TARGET_FILE:optics-sim>
              ${OPTICS_CXX_VARIANT_COMPILERS})
    set_tests_properties(cxx_variants PROPERTIES TIMEOUT 300)
  endif()
endif()

if(OPTICS_BENCH)
  add_executable(cxx_bench bench/cxx_calls.cpp bench/stage.cpp)
  target_compile_definitions(cxx_bench PRIVATE
    OPTICS_BUS_CONFIG="${PROJECT_SOURCE_DIR}/tests/bus.conf")
  target_link_libraries(cxx_bench PRIVATE optics opticssim glib_owners)
endif()

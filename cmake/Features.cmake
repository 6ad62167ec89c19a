# SPDX-License-Identifier: LGPL-2.1-or-later
# What this configuration builds and checks, printed at the end of configure.
# With OPTICS_REQUIRE_ALL (./run and CI), a part that is wanted but cannot be
# built fails configure instead of leaving a suite out in silence.
include(FeatureSummary)

option(OPTICS_REQUIRE_ALL "Fail configure when a wanted part (GIR, Vala, Python suite, GJS suite, \
reference, valgrind, ABI check, package check) cannot be built" OFF)

find_program(OPTICS_VALGRIND_PROGRAM valgrind)
find_program(OPTICS_GJS gjs)
find_program(OPTICS_ABIDIFF abidiff)
find_program(OPTICS_ABIDW abidw)
find_program(OPTICS_DPKG_BUILDPACKAGE dpkg-buildpackage)
find_program(OPTICS_DH dh)
find_program(OPTICS_LINTIAN lintian)
foreach(flag OPTICS_HAVE_VALGRIND OPTICS_HAVE_ABI_TOOLS OPTICS_HAVE_PACKAGE_TOOLS
             OPTICS_HAVE_GJS_SUITE)
  set(${flag} OFF)
endforeach()
if(OPTICS_VALGRIND_PROGRAM)
  set(OPTICS_HAVE_VALGRIND ON)
endif()
if(OPTICS_GJS AND OPTICS_HAVE_GIR)
  set(OPTICS_HAVE_GJS_SUITE ON)
endif()
if(OPTICS_ABIDIFF AND OPTICS_ABIDW)
  set(OPTICS_HAVE_ABI_TOOLS ON)
endif()
if(OPTICS_DPKG_BUILDPACKAGE AND OPTICS_DH AND OPTICS_LINTIAN)
  set(OPTICS_HAVE_PACKAGE_TOOLS ON)
endif()

set(OPTICS_MISSING "")
# optics_feature(NAME HAVE WANTED DESCRIPTION DEBIAN_PACKAGES)
macro(optics_feature name have wanted description packages)
  add_feature_info("${name}" ${have} "${description}")
  if(${wanted} AND NOT ${have})
    list(APPEND OPTICS_MISSING "${name} (${packages})")
  endif()
endmacro()

optics_feature("GIR" OPTICS_HAVE_GIR ON
  "Optics-0.gir and Optics-0.typelib, for the bindings"
  "gobject-introspection, libgirepository1.0-dev, gir1.2-glib-2.0")
optics_feature("Vala" OPTICS_HAVE_VALA ON
  "Optics-0.vapi from the GIR, and the Vala program of the tests (ctest Vala*)"
  "valac")
optics_feature("Python suite" OPTICS_HAVE_PYTHON_SUITE OPTICS_TESTS
  "the pytest suite of the typelib against optics-sim (ctest python_suite)"
  "python3-gi, python3-pytest")
optics_feature("GJS suite" OPTICS_HAVE_GJS_SUITE OPTICS_TESTS
  "the asynchronous pairs and examples/status.js from GJS against optics-sim (ctest gjs_*)"
  "gjs")
optics_feature("reference" OPTICS_HAVE_DOCS OPTICS_DOCS
  "the HTML reference in build/docs, installed with its Devhelp index (OPTICS_DOCS)"
  "gi-docgen")
optics_feature("valgrind" OPTICS_HAVE_VALGRIND OPTICS_TESTS
  "memcheck for the valgrind build (OPTICS_VALGRIND), helgrind and DRD"
  "valgrind")
optics_feature("ABI check" OPTICS_HAVE_ABI_TOOLS OPTICS_TESTS
  "abi/check.sh: the library against abi/liboptics.so.0.abi"
  "abigail-tools")
optics_feature("packages" OPTICS_HAVE_PACKAGE_TOOLS OPTICS_TESTS
  "the Debian package check (./run package)"
  "dpkg-dev, debhelper, lintian")
add_feature_info("-Werror" OPTICS_WERROR "warnings fail the build (OPTICS_WERROR)")

feature_summary(WHAT ENABLED_FEATURES DISABLED_FEATURES)

if(OPTICS_VALGRIND AND NOT OPTICS_HAVE_VALGRIND)
  message(FATAL_ERROR "OPTICS_VALGRIND is on, but valgrind is not installed")
endif()
if(OPTICS_REQUIRE_ALL AND OPTICS_MISSING)
  list(JOIN OPTICS_MISSING "\n  " OPTICS_MISSING_LINES)
  message(FATAL_ERROR "OPTICS_REQUIRE_ALL: these parts are wanted but cannot be built; "
                      "install the Debian packages named:\n  ${OPTICS_MISSING_LINES}")
endif()

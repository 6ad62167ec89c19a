# SPDX-License-Identifier: LGPL-2.1-or-later
# opticsctl's zsh completion, from the same command table as bash's.
set(OPTICSCTL_ZSH_COMPLETION_FILE ${CMAKE_CURRENT_BINARY_DIR}/_opticsctl)
add_custom_command(OUTPUT ${OPTICSCTL_ZSH_COMPLETION_FILE}
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          sh -c "\"$1\" --completion zsh >\"$2\"" sh $<TARGET_FILE:opticsctl>
          ${OPTICSCTL_ZSH_COMPLETION_FILE}
  DEPENDS opticsctl
  VERBATIM)
add_custom_target(opticsctl-zsh-completion ALL DEPENDS ${OPTICSCTL_ZSH_COMPLETION_FILE})
# Under the prefix, where zsh looks for the prefix /usr/local; the package
# build names Debian's own directory for packaged completions.
set(OPTICS_ZSH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/zsh/site-functions CACHE STRING
    "Directory of opticsctl's zsh completion, relative to the prefix or absolute")
install(FILES ${OPTICSCTL_ZSH_COMPLETION_FILE} DESTINATION ${OPTICS_ZSH_COMPLETION_DIR})

if(TARGET optics_tests)
  target_compile_definitions(optics_tests PRIVATE
    OPTICSCTL_ZSH_COMPLETION_FILE="${OPTICSCTL_ZSH_COMPLETION_FILE}")
  add_dependencies(optics_tests opticsctl-zsh-completion)
endif()

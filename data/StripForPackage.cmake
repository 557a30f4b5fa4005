# Run by CPack on the staged files, before it packs them: strips what
# Debian's own packaging tools strip and CPack's stripping leaves, the
# compilers' .comment sections of the program and its add-ons and the
# debugging information of the add-on kit's archives.
file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "(/lib/vantler/.*|\\.a)$")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  set(strip_debug)
  if(file MATCHES "\\.a$")
    set(strip_debug --strip-debug --enable-deterministic-archives)
  endif()
  execute_process(COMMAND "${CPACK_VANTLER_STRIP}" ${strip_debug}
                          --remove-section=.comment --remove-section=.note "${file}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${file}")
  endif()
endforeach()

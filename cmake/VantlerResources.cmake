# What the build makes from the program's artwork and puts into its files:
# rendered icons, file resources and the package note.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)

# The one artwork every icon is made from.
set(VANTLER_ARTWORK "${PROJECT_SOURCE_DIR}/data/vantler.svg")

# vantler_render_icon(SIZE OUTPUT)
# Renders the artwork into a SIZE by SIZE PNG at OUTPUT at build time.
function(vantler_render_icon size output)
  add_custom_command(OUTPUT "${output}"
    COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --output "${output}"
            "${VANTLER_ARTWORK}"
    DEPENDS "${VANTLER_ARTWORK}"
    COMMENT "Rendering the ${size} by ${size} icon"
    VERBATIM)
endfunction()

# vantler_embed(TARGET SECTION FILE)
# Links FILE into TARGET's file as the allocated section SECTION, so that the
# bytes travel with the file and are mapped with it.
function(vantler_embed target section file)
  string(MAKE_C_IDENTIFIER "${target}_${section}" stem)
  set(assembly "${CMAKE_CURRENT_BINARY_DIR}/${stem}.S")
  # The stack note keeps the linker from asking for an executable stack.
  file(CONFIGURE OUTPUT "${assembly}" CONTENT [[
    .section @section@, "a", @progbits
    .balign 4
    .incbin "@file@"
    .section .note.GNU-stack, "", @progbits
]] @ONLY)
  target_sources(${target} PRIVATE "${assembly}")
  set_source_files_properties("${assembly}" PROPERTIES OBJECT_DEPENDS "${file}")
endfunction()

# vantler_package_note(TARGET [PACKAGE name])
# The name and version of the package that installs TARGET's file (vantler
# unless named), as the note that coredumpctl and readelf -n read: owner
# "FDO", type 0xcafe1a7e, a JSON text.
function(vantler_package_note target)
  cmake_parse_arguments(ARG "" "PACKAGE" "" ${ARGN})
  if(NOT ARG_PACKAGE)
    set(ARG_PACKAGE vantler)
  endif()
  set(json "{\"type\":\"deb\",\"name\":\"${ARG_PACKAGE}\",\"version\":\"${PROJECT_VERSION}\",\"architecture\":\"${VANTLER_ARCHITECTURE}\"}")
  string(REPLACE "\"" "\\\"" json_escaped "${json}")
  string(LENGTH "${json}" length)
  math(EXPR descsz "${length} + 1")
  set(note "${CMAKE_CURRENT_BINARY_DIR}/${target}-package-note.S")
  # The text with its NUL, padded to four bytes as notes are.
  file(CONFIGURE OUTPUT "${note}" CONTENT [[
    .section .note.package, "a", @note
    .balign 4
    .long 4
    .long @descsz@
    .long 0xcafe1a7e
    .asciz "FDO"
    .asciz "@json_escaped@"
    .balign 4
    .section .note.GNU-stack, "", @progbits
]] @ONLY)
  target_sources(${target} PRIVATE "${note}")
endfunction()

# vantler_file_resources(TARGET TYPE type [APPLICATION])
# The resources of TARGET's file: its file type, and for an APPLICATION an
# empty version record and its 32 and 16 pixel icons, made from the artwork
# in the kit's 8-bit colour map.
function(vantler_file_resources target)
  cmake_parse_arguments(ARG "APPLICATION" "TYPE" "" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  file(MAKE_DIRECTORY "${dir}")
  set(icons)
  if(ARG_APPLICATION)
    vantler_render_icon(32 "${dir}/icon-32.png")
    vantler_render_icon(16 "${dir}/icon-16.png")
    set(icons "${dir}/icon-32.png" "${dir}/icon-16.png")
  endif()
  add_custom_command(OUTPUT "${dir}/resources.bin"
    COMMAND pack_resources "${dir}/resources.bin" "${ARG_TYPE}" ${icons}
    DEPENDS pack_resources ${icons}
    COMMENT "Packing the resources of ${target}"
    VERBATIM)
  vantler_embed(${target} .resources "${dir}/resources.bin")
endfunction()

# vantler_window_icon(TARGET SIZES size...)
# The artwork at each size in the layout of _NET_WM_ICON, linked into
# TARGET as the section window_icon, which program_window_icon() finds.
function(vantler_window_icon target)
  cmake_parse_arguments(ARG "" "" "SIZES" ${ARGN})
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-window-icon")
  file(MAKE_DIRECTORY "${dir}")
  set(images)
  foreach(size IN LISTS ARG_SIZES)
    vantler_render_icon(${size} "${dir}/icon-${size}.png")
    list(APPEND images "${dir}/icon-${size}.png")
  endforeach()
  add_custom_command(OUTPUT "${dir}/window-icon.bin"
    COMMAND window_icon_data "${dir}/window-icon.bin" ${images}
    DEPENDS window_icon_data ${images}
    COMMENT "Laying out the window icon of ${target}"
    VERBATIM)
  vantler_embed(${target} window_icon "${dir}/window-icon.bin")
endfunction()

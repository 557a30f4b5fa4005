# How a monitor add-on is linked: shared by the add-ons built with Vantler and
# by vantler_add_addon of the installed VantlerAddon package.

# vantler_addon_module(TARGET [EXPORTS_MAP map])
# Makes the module library TARGET an add-on file: named exactly TARGET (no
# prefix, no suffix), hidden symbols, no unique symbols, every symbol
# resolved when it is linked, and nothing exported but what map lists.
function(vantler_addon_module target)
  cmake_parse_arguments(ARG "" "EXPORTS_MAP" "" ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Unique symbols (inline statics, template statics) would pin the image in
  # memory and keep it loaded after the program unloads it; static kit code
  # must not leak out either.
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
  # The standard library's templates are declared with default visibility,
  # so what an add-on instantiates of them would be exported but for the
  # version script.
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-z,defs)
  if(ARG_EXPORTS_MAP)
    target_link_options(${target} PRIVATE "-Wl,--version-script=${ARG_EXPORTS_MAP}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${ARG_EXPORTS_MAP}")
  endif()
endfunction()

# The assets the program ships (fonts, sounds) are copied beside the application library, into
# data/assets/, where the application looks for them first (src/ui/theme/app_fonts.h).
# Include this file after the `app` target is defined.
file(GLOB_RECURSE QUENVAR_ASSET_FILES CONFIGURE_DEPENDS
  LIST_DIRECTORIES false ${CMAKE_SOURCE_DIR}/assets/*)
set(_quenvar_asset_outputs "")
foreach(_asset IN LISTS QUENVAR_ASSET_FILES)
  file(RELATIVE_PATH _relative ${CMAKE_SOURCE_DIR}/assets ${_asset})
  set(_target_file ${CMAKE_BINARY_DIR}/data/assets/${_relative})
  add_custom_command(OUTPUT ${_target_file}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_asset} ${_target_file}
    DEPENDS ${_asset}
    COMMENT "Copying asset ${_relative}"
    VERBATIM)
  list(APPEND _quenvar_asset_outputs ${_target_file})
endforeach()
add_custom_target(quenvar_assets ALL DEPENDS ${_quenvar_asset_outputs})
add_dependencies(app quenvar_assets)

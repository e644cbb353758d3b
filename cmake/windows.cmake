# The Windows program's manners (see docs/windows.md).

# Small programs of the build machine's own make the icon and the zip's
# README.txt; they read the platform's headers (the key table takes SDL
# 1.2's key names from the build machine's SDL 1.2 headers).
find_program(ZARN_HOST_CXX NAMES c++ g++ REQUIRED)
find_program(ZARN_HOST_PKG_CONFIG NAMES pkg-config REQUIRED)
execute_process(COMMAND ${ZARN_HOST_PKG_CONFIG} --cflags sdl
  OUTPUT_VARIABLE ZARN_HOST_SDL_CFLAGS OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
separate_arguments(ZARN_HOST_SDL_CFLAGS UNIX_COMMAND "${ZARN_HOST_SDL_CFLAGS}")

# The icon, drawn on the build machine by dist/windows/mkicon.cpp from the
# shapes in src/platform/icon.h, so the file's icon and the window's are one
# picture and nothing drawn is kept by hand.
set(ZARN_ICO ${CMAKE_BINARY_DIR}/zarngolf.ico)
add_custom_command(OUTPUT ${ZARN_ICO}
  COMMAND ${ZARN_HOST_CXX} -std=c++20 -O1
    -I${PROJECT_SOURCE_DIR}/src/platform
    ${PROJECT_SOURCE_DIR}/dist/windows/mkicon.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sys_icon.cpp
    -o ${CMAKE_BINARY_DIR}/mkicon-host
  COMMAND ${CMAKE_BINARY_DIR}/mkicon-host ${ZARN_ICO}
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/windows/mkicon.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/sys_icon.cpp
    ${PROJECT_SOURCE_DIR}/src/platform/icon.h
  COMMENT "Drawing the icon"
  VERBATIM)
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/zarngolf.rc.in
  ${CMAKE_BINARY_DIR}/zarngolf.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/zarngolf.rc PROPERTIES
  OBJECT_DEPENDS ${ZARN_ICO})

# The zip's README.txt, its key and pad tables those the game uses.
set(ZARN_README_TXT ${CMAKE_BINARY_DIR}/README.txt)
add_custom_command(OUTPUT ${ZARN_README_TXT}
  COMMAND ${ZARN_HOST_CXX} -std=c++20 -O1 ${ZARN_HOST_SDL_CFLAGS}
    -I${PROJECT_SOURCE_DIR}/src/platform
    ${PROJECT_SOURCE_DIR}/dist/windows/mkreadme.cpp
    -o ${CMAKE_BINARY_DIR}/mkreadme-host
  COMMAND ${CMAKE_BINARY_DIR}/mkreadme-host
    ${PROJECT_SOURCE_DIR}/dist/windows/README.txt.in ${ZARN_README_TXT}
    ${PROJECT_VERSION}
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/windows/mkreadme.cpp
    ${PROJECT_SOURCE_DIR}/dist/windows/README.txt.in
    ${PROJECT_SOURCE_DIR}/src/platform/in_keys.h
    ${PROJECT_SOURCE_DIR}/src/platform/in_pads.h
  COMMENT "Writing the zip's README.txt"
  VERBATIM)
add_custom_target(zarn_readme_txt ALL DEPENDS ${ZARN_README_TXT})

# zarn_windows_program(target): a GUI program (no console window opens on a
# double-click; standard output still reaches a file or pipe it is
# redirected to), with the icon and version information.
function(zarn_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/zarngolf.rc)
  add_dependencies(${target} zarn_readme_txt)
endfunction()

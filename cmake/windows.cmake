# The Windows program's manners (see docs/windows.md).

# The icon, drawn on the build machine by dist/windows/mkicon.cpp from the
# shapes in src/platform/icon.h, so the file's icon and the window's are one
# picture and nothing drawn is kept by hand.
find_program(ZARN_HOST_CXX NAMES c++ g++ REQUIRED)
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

# zarn_windows_program(target): a GUI program (no console window opens on a
# double-click; standard output still reaches a file or pipe it is
# redirected to), with the icon and version information.
function(zarn_windows_program target)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/zarngolf.rc)
endfunction()

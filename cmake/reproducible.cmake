# What the build leaves in its files comes from the source alone, so that
# anyone building the same commit gets the same bytes (docs/release.md):
# the folders it was built in are not named in the programs (debug
# information, __FILE__), and the Windows linker stamps no build time into
# the program's header.
# The build folder is mapped last: GCC and clang try the last map first,
# and the build folder often lies inside the source folder.
foreach(dir IN ITEMS ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
  add_compile_options(-ffile-prefix-map=${dir}=.)
endforeach()
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

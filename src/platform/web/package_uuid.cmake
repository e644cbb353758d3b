# emscripten 3.1.6's file packager names the pictures' package in the
# loader (zarngolf.js) by a random UUID, a new one at every link; the name
# serves only its IndexedDB cache, which the page does not use. It is made
# from the package's own bytes instead, so that the same pictures make the
# same page, and the same worker cache name (docs/release.md).
#   cmake -DJS=<zarngolf.js> -DDATA=<zarngolf.data> -P package_uuid.cmake
file(SHA256 ${DATA} hash)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" uuid ${hash})
file(READ ${JS} js)
string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\"" pinned "${js}")
if(NOT pinned STREQUAL js)
  file(WRITE ${JS} "${pinned}")
endif()

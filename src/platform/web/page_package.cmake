# Emscripten's file packager gives the pictures' package a random UUID,
# which only its IndexedDB cache of packages reads (the page does not use
# it): every link would write another zarngolf.js, and so another worker
# and cache name. The UUID is made from the package's bytes instead, so the
# same source gives the same page.
#   cmake -DJS=<zarngolf.js> -DDATA=<zarngolf.data> -P page_package.cmake
file(READ ${JS} js)
set(field "\"package_uuid\":\"[0-9a-f-]+\"")
string(REGEX MATCHALL "${field}" found "${js}")
list(LENGTH found n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "${JS}: ${n} package UUIDs, not one: has emscripten's loader changed?")
endif()
file(SHA256 ${DATA} h)
string(REGEX REPLACE "^(........)(....)(....)(....)(............).*$" "\\1-\\2-\\3-\\4-\\5" id ${h})
string(REGEX REPLACE "${field}" "\"package_uuid\":\"${id}\"" js "${js}")
file(WRITE ${JS} "${js}")

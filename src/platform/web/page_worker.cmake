# Writes the page's service worker, sw.js, from its template: every file of
# the page folder with its SHA-256, and the name of the cache that keeps
# them, made from all of those, so that a new build is a new cache.
#   cmake -DPAGE=<page folder> -DTEMPLATE=<sw.js.in> [-DVERSION=<version>] -P page_worker.cmake
# The worker names the game's version, which the release checks.
file(GLOB names LIST_DIRECTORIES false RELATIVE ${PAGE} ${PAGE}/*)
list(REMOVE_ITEM names sw.js)
list(SORT names)
set(ZARN_FILES "")
set(all "")
foreach(name IN LISTS names)
  file(SHA256 ${PAGE}/${name} hash)
  string(APPEND ZARN_FILES "  '${name}': '${hash}',\n")
  string(APPEND all "${name} ${hash}\n")
endforeach()
string(SHA256 build "${all}")
string(SUBSTRING ${build} 0 16 ZARN_BUILD)
configure_file(${TEMPLATE} ${PAGE}/sw.js @ONLY)

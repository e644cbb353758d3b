# Draws the pictures afresh and checks each against the committed copy, byte
# for byte. Run with cmake -P and these set:
#   MKIMAGES  the mkimages program
#   OUT       a directory to draw into (emptied first)
#   EXPECTED  the committed pictures
#   NAMES     the files mkimages must write, separated by commas
# and, for a cross-built mkimages:
#   EMULATOR  the command that runs it, its words separated by commas

foreach(var MKIMAGES OUT EXPECTED NAMES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_images: ${var} is not set")
  endif()
endforeach()
string(REPLACE "," ";" names "${NAMES}")
string(REPLACE "," ";" emulator "${EMULATOR}")

file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND ${emulator} "${MKIMAGES}" "${OUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_images: mkimages failed: ${rc}")
endif()

# Exactly the expected files, so the list here cannot drift from the program.
file(GLOB made RELATIVE "${OUT}" "${OUT}/*")
list(SORT made)
set(wanted ${names})
list(SORT wanted)
if(NOT made STREQUAL wanted)
  message(FATAL_ERROR "check_images: mkimages wrote '${made}', expected '${wanted}'")
endif()

set(differ "")
foreach(name IN LISTS names)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${EXPECTED}/${name}"
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    list(APPEND differ "${name}")
  endif()
endforeach()
if(differ)
  list(JOIN differ ", " differ)
  message(FATAL_ERROR
    "check_images: not as a fresh drawing makes them: ${differ} (in ${EXPECTED}); "
    "rebuild the 'images' target and commit the result")
endif()
list(LENGTH names count)
message(STATUS "check_images: all ${count} pictures match")

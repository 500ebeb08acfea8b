# Refuses an include whose name climbs out of a folder (#include "../x.h",
# "a/../../x.h" or <../x.h>): a file reaches other folders only through the
# include folders its target is given, which is where the components'
# boundaries are kept. Run by the build (target include_check):
#   cmake -DSOURCES=<file naming one source a line> -DSTAMP=<file> -P check-includes.cmake
# Every offending line is reported as FILE:LINE, then the build stops.
file(STRINGS ${SOURCES} files)
set(climbing "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*/)?[.][.]/")
set(found 0)
foreach(file IN LISTS files)
  file(STRINGS ${file} hits REGEX "${climbing}")
  if(NOT hits)
    continue()
  endif()
  # Line numbers: count the newlines before each hit, the text after the
  # previous hit searched each time, so a line repeated is found again.
  file(READ ${file} rest)
  set(line 1)
  foreach(hit IN LISTS hits)
    string(FIND "${rest}" "${hit}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines count)
    math(EXPR line "${line} + ${count}")
    string(STRIP "${hit}" text)
    message("${file}:${line}: error: ${text}: an include may not climb out of its folder with \"..\"; "
            "include the header by its name from the include folder of the component or test interface that offers it")
    string(LENGTH "${hit}" length)
    math(EXPR next "${at} + ${length}")
    string(SUBSTRING "${rest}" ${next} -1 rest)
    math(EXPR found "${found} + 1")
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} include(s) climb out of their folder")
endif()
file(TOUCH ${STAMP})

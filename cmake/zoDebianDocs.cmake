# cmake/zoDebianDocs.cmake — the documents as the Debian packages lay them
# out (ZO_DEBIAN_LAYOUT, which scripts/package sets): each package's own in
# share/doc/<package>, beside its copyright file, and the man page
# compressed (gzip -9n: no name, no time, so the same bytes every build).
# Sets ZO_DOCDIR_<component> and ZO_MAN_PAGE for the install rules.
foreach(component runtime development tool)
  set(ZO_DOCDIR_${component} ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZO_PACKAGE_${component}})
endforeach()

# zo_copyright_text(<file> <notice regex> <first line regex> <last line regex> <prefix regex>
#                   <notice var> <text var>): from the lines of <file>, each
# stripped of <prefix regex> (none when ""), the copyright notice (the first group of
# <notice regex>) and the licence from its first line to its last, as the
# continuation lines of a field of Debian's copyright file (a blank line
# becomes " .").
function(zo_copyright_text file notice_regex first_regex last_regex prefix_regex notice_var text_var)
  file(STRINGS ${file} lines LIMIT_COUNT 80)
  set(notice "")
  set(text "")
  set(in_text FALSE)
  set(found_last FALSE)
  foreach(line IN LISTS lines)
    if(NOT prefix_regex STREQUAL "")
      string(REGEX REPLACE "${prefix_regex}" "" line "${line}")
    endif()
    if(notice STREQUAL "" AND line MATCHES "${notice_regex}")
      set(notice "${CMAKE_MATCH_1}")
    elseif(line MATCHES "${first_regex}")
      set(in_text TRUE)
    endif()
    if(in_text)
      if(line MATCHES "^[ *]*$")
        string(APPEND text " .\n")
      else()
        string(APPEND text " ${line}\n")
      endif()
      if(line MATCHES "${last_regex}")
        set(in_text FALSE)
        set(found_last TRUE)
        break()
      endif()
    endif()
  endforeach()
  if(notice STREQUAL "" OR NOT found_last)
    message(FATAL_ERROR "${file}: no copyright notice, or no licence from /${first_regex}/ to /${last_regex}/")
  endif()
  set(${notice_var} "${notice}" PARENT_SCOPE)
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# The copyright file, in Debian's machine-readable form: the project's
# licence (LICENSE), and xxHash's, whose code the libraries carry compiled
# in from its header; its notice and licence are read from that header.
zo_copyright_text(${PROJECT_SOURCE_DIR}/LICENSE "^Copyright \\(c\\) (.+)$" "^Permission is hereby granted"
  "^SOFTWARE\\.$" "" ZO_COPYRIGHT_HOLDER ZO_COPYRIGHT_LICENSE)
find_file(ZO_XXHASH_HEADER xxhash.h HINTS ${ZO_XXHASH_INCLUDE_DIR} ${ZO_HOST_INCLUDE_DIR} NO_CACHE REQUIRED)
zo_copyright_text(${ZO_XXHASH_HEADER} "^Copyright \\(C\\) (.+)$" "^Redistribution" "SUCH DAMAGE\\.$"
  "^ \\* ?" ZO_XXHASH_HOLDER ZO_XXHASH_LICENSE)
set(ZO_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/debian/copyright)
file(WRITE ${ZO_COPYRIGHT_FILE} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: zoUnData
Comment: The libraries carry the XXH3 hash of xxHash, compiled into them
 from the header of Debian's libxxhash-dev (xxhash.h, Copyright (C)
 ${ZO_XXHASH_HOLDER}), under the BSD-2-clause licence below.

Files: *
Copyright: ${ZO_COPYRIGHT_HOLDER}
License: Expat

License: Expat
${ZO_COPYRIGHT_LICENSE}
License: BSD-2-clause
${ZO_XXHASH_LICENSE}")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${ZO_XXHASH_HEADER})
foreach(component runtime development tool)
  if(component STREQUAL "tool" AND NOT ZO_BUILD_TOOLS)
    continue()
  endif()
  install(FILES ${ZO_COPYRIGHT_FILE} DESTINATION ${ZO_DOCDIR_${component}} COMPONENT ${component})
endforeach()

if(ZO_BUILD_TOOLS)
  find_program(ZO_GZIP gzip REQUIRED)
  set(ZO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/zoundata.1.gz)
  add_custom_command(OUTPUT ${ZO_MAN_PAGE}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/docs/zoundata.1 ${PROJECT_BINARY_DIR}/man/zoundata.1
    COMMAND ${ZO_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/zoundata.1
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/zoundata.1
    COMMENT "Compressing the man page" VERBATIM)
  add_custom_target(zoManPage ALL DEPENDS ${ZO_MAN_PAGE})
endif()

# Writes a portable archive (.tar.gz, or .zip) so that the same files give the
# same bytes: members sorted by name, owned by 0:0, with modes rwxr-xr-x for
# folders and programs and rw-r--r-- for the rest, every time
# SOURCE_DATE_EPOCH, and no name or time in the compressor's header. The one
# writer of the release's .tar.gz and .zip archives:
#   - as cpack's External package script, the install tree that cpack staged,
#     one folder, into the .tar.gz or .zip of CPACK_BOOKLET_ARCHIVE;
#   - as a script, for script/release (the source archive, the template ZIP):
#       cmake -DIN=DIR -DMEMBERS=NAME[;NAME...] -DOUT=FILE -P cmake/archive.cmake
#     the members, folders or files in DIR, in the order given, into OUT, a
#     .tar.gz or a .zip by its name.
if(DEFINED CPACK_PACKAGE_FILE_NAME)
  set(members ${CPACK_PACKAGE_FILE_NAME}) # the one folder that the archive unpacks into
  set(here ${CPACK_TOPLEVEL_DIRECTORY})
  set(format ${CPACK_BOOKLET_ARCHIVE})
  set(out ${here}/${CPACK_PACKAGE_FILE_NAME}.${format})
else()
  set(members ${MEMBERS})
  set(here ${IN})
  set(out ${OUT})
  if(out MATCHES "\\.tar\\.gz$")
    set(format tar.gz)
  elseif(out MATCHES "\\.zip$")
    set(format zip)
  else()
    message(FATAL_ERROR "archive.cmake writes a .tar.gz or a .zip, not ${out}")
  endif()
endif()
set(epoch $ENV{SOURCE_DATE_EPOCH})
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "archive.cmake dates every member by SOURCE_DATE_EPOCH, which is \"${epoch}\"")
endif()
# What the archivers would read from the caller's environment and write into
# the bytes: options for gzip, tar and zip.
foreach(variable GZIP TAR_OPTIONS ZIP ZIPOPT)
  unset(ENV{${variable}})
endforeach()
file(REMOVE ${out})
execute_process(COMMAND chmod -R u=rwX,go=rX -- ${members} WORKING_DIRECTORY ${here}
  COMMAND_ERROR_IS_FATAL ANY)

if(format STREQUAL "tar.gz")
  execute_process(
    COMMAND tar --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
      --mtime=@${epoch} -cf - -- ${members}
    COMMAND gzip -9n
    OUTPUT_FILE ${out} WORKING_DIRECTORY ${here} COMMAND_ERROR_IS_FATAL ANY)
else()
  find_program(ZIP zip)
  if(NOT ZIP)
    message(FATAL_ERROR "zip is not installed: script/setup windows installs it")
  endif()
  # The files of each folder, found from inside it and sorted: a glob would
  # read the folder's own path as a pattern where it holds "[" or "*". A file
  # given is a member as it stands.
  set(files "")
  foreach(member IN LISTS members)
    if(IS_DIRECTORY ${here}/${member})
      execute_process(COMMAND find ${member} -type f WORKING_DIRECTORY ${here}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      string(REPLACE "\n" ";" found "${found}")
      list(SORT found)
      list(APPEND files ${found})
    else()
      list(APPEND files ${member})
    endif()
  endforeach()
  # A ZIP keeps times to two seconds, in the time zone's time (UTC, as cpack
  # and script/release run), and zip rounds an odd second up: round down
  # first, so that no member is newer than the clock. A ZIP holds no time
  # before 1980, and zip stores an earlier one as 1980-01-01 00:00:00.
  math(EXPR even "${epoch} - ${epoch} % 2")
  execute_process(COMMAND touch -h -d @${even} -- ${files} WORKING_DIRECTORY ${here}
    COMMAND_ERROR_IS_FATAL ANY)
  # -X leaves out owners and the extra time fields, -D folder entries.
  execute_process(COMMAND ${ZIP} -X -D -9 -q ${out} ${files} WORKING_DIRECTORY ${here}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
if(DEFINED CPACK_PACKAGE_FILE_NAME)
  set(CPACK_EXTERNAL_BUILT_PACKAGES ${out})
endif()

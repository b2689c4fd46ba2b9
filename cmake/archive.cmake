# Writes a portable archive (.tar.gz, or .zip for Windows) from the install
# tree that cpack staged, so that the same files give the same bytes: members
# sorted by name, owned by 0:0, with modes rwxr-xr-x for folders and programs
# and rw-r--r-- for the rest, every time SOURCE_DATE_EPOCH, and no name or
# time in the compressor's header.
set(top ${CPACK_PACKAGE_FILE_NAME}) # the one folder that the archive unpacks into
set(here ${CPACK_TOPLEVEL_DIRECTORY})
set(out ${here}/${top}.${CPACK_BOOKLET_ARCHIVE})
set(epoch $ENV{SOURCE_DATE_EPOCH})
# What the archivers would read from the caller's environment and write into
# the bytes: options for gzip, tar and zip.
foreach(variable GZIP TAR_OPTIONS ZIP ZIPOPT)
  unset(ENV{${variable}})
endforeach()
file(REMOVE ${out})
execute_process(COMMAND chmod -R u=rwX,go=rX ${top} WORKING_DIRECTORY ${here}
  COMMAND_ERROR_IS_FATAL ANY)

if(CPACK_BOOKLET_ARCHIVE STREQUAL "tar.gz")
  execute_process(
    COMMAND tar --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
      --mtime=@${epoch} -cf - ${top}
    COMMAND gzip -9n
    OUTPUT_FILE ${out} WORKING_DIRECTORY ${here} COMMAND_ERROR_IS_FATAL ANY)
else()
  find_program(ZIP zip)
  if(NOT ZIP)
    message(FATAL_ERROR "zip is not installed: script/setup windows installs it")
  endif()
  # The members, found from inside the folder: a glob would read the
  # folder's own path as a pattern where it holds "[" or "*".
  execute_process(COMMAND find ${top} -type f WORKING_DIRECTORY ${here}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" files "${files}")
  list(SORT files)
  # A ZIP keeps times to two seconds, in the time zone's time (UTC, as cpack
  # runs here), and zip rounds an odd second up: round down first, so that
  # no member is newer than the clock.
  math(EXPR even "${epoch} - ${epoch} % 2")
  execute_process(COMMAND touch -h -d @${even} ${files} WORKING_DIRECTORY ${here}
    COMMAND_ERROR_IS_FATAL ANY)
  # -X leaves out owners and the extra time fields, -D folder entries.
  execute_process(COMMAND ${ZIP} -X -D -9 -q ${out} ${files} WORKING_DIRECTORY ${here}
    COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${out})

# Read by cpack before it packages: every time it writes comes from the
# build's clock, and none depends on the time zone.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_BOOKLET_EPOCH})
set(ENV{TZ} UTC0)

# cpack's Debian generator finds the files it staged with a glob, which reads
# "[", "]", "*" and "?" in the build folder's path as a pattern and finds
# nothing there: such a folder is reached through a link of a plain name in
# the temporary folder, which stays, since cpack copies the package through
# it after its last script has run.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_PACKAGE_DIRECTORY MATCHES "[][*?]")
  string(RANDOM LENGTH 16 key)
  set(temporary /tmp)
  if(DEFINED ENV{TMPDIR} AND NOT "$ENV{TMPDIR}" STREQUAL "" AND NOT "$ENV{TMPDIR}" MATCHES "[][*?]")
    set(temporary "$ENV{TMPDIR}")
  endif()
  set(CPACK_BOOKLET_LINK "${temporary}/booklet-cpack-${key}")
  file(CREATE_LINK "${CPACK_PACKAGE_DIRECTORY}" "${CPACK_BOOKLET_LINK}" SYMBOLIC)
  set(CPACK_PACKAGE_DIRECTORY "${CPACK_BOOKLET_LINK}")
endif()

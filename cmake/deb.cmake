# Writes the Debian package from the install tree that cpack staged, with
# dpkg's own tools, as a Debian package is built: dpkg-shlibdeps finds the
# Depends from the libraries the program links, dpkg-gencontrol writes the
# control file (Installed-Size counted as dpkg counts it, whatever the file
# system), and dpkg-deb builds the package, every member owned by root, every
# time SOURCE_DATE_EPOCH and every mode stated here, whatever the umask.
# The staged tree, as it installs under /, goes where Debian's tools look for
# a package's files: debian/PACKAGE beside debian/control.
set(here ${CPACK_TOPLEVEL_DIRECTORY})
set(root ${here}/debian/${CPACK_PACKAGE_NAME})
file(REMOVE_RECURSE ${here}/debian)
file(MAKE_DIRECTORY ${here}/debian)
file(RENAME ${CPACK_TEMPORARY_DIRECTORY} ${root})
set(epoch $ENV{SOURCE_DATE_EPOCH})
# What dpkg's tools would read from the caller's environment and write into
# the bytes: dpkg-deb's compressor, and the package database that gives the
# Depends. The host is this machine: otherwise they would ask $CC which one
# it is, and take another's architecture.
foreach(variable DPKG_DEB_COMPRESSOR_TYPE DPKG_DEB_COMPRESSOR_LEVEL DPKG_ADMINDIR DPKG_ROOT)
  unset(ENV{${variable}})
endforeach()
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ENV{DEB_HOST_ARCH} ${arch})
set(out ${here}/${CPACK_PACKAGE_NAME}_${CPACK_PACKAGE_VERSION}_${arch}.deb)
file(REMOVE ${out})

# The package as its source describes it, for dpkg-gencontrol.
# Each line of the long description is indented, an empty one written ".".
string(REPLACE "\n\n" "\n.\n" description "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
string(REPLACE "\n" "\n " description "${description}")
file(WRITE ${here}/debian/control "Source: ${CPACK_PACKAGE_NAME}
Section: ${CPACK_DEBIAN_PACKAGE_SECTION}
Priority: optional
Maintainer: ${CPACK_PACKAGE_CONTACT}

Package: ${CPACK_PACKAGE_NAME}
Architecture: any
Depends: \${shlibs:Depends}
Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}
Description: ${CPACK_PACKAGE_DESCRIPTION_SUMMARY}
 ${description}
")
file(WRITE ${here}/debian/substvars "")
file(MAKE_DIRECTORY ${root}/DEBIAN)
if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
  execute_process(COMMAND dpkg-shlibdeps -Tdebian/substvars debian/${CPACK_PACKAGE_NAME}/usr/bin/booklet
    WORKING_DIRECTORY ${here} COMMAND_ERROR_IS_FATAL ANY)
endif()
execute_process(COMMAND dpkg-gencontrol -v${CPACK_PACKAGE_VERSION} -l${CPACK_BOOKLET_CHANGELOG}
  -Tdebian/substvars -fdebian/files -Pdebian/${CPACK_PACKAGE_NAME}
  WORKING_DIRECTORY ${here} COMMAND_ERROR_IS_FATAL ANY)

# The checksum of each file, as dpkg records them on installing.
execute_process(COMMAND find usr -type f WORKING_DIRECTORY ${root}
  OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" files "${files}")
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(MD5 ${root}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${root}/DEBIAN/md5sums "${sums}")

# dpkg-deb takes the modes and, of what is older than SOURCE_DATE_EPOCH, the
# times from the tree.
execute_process(COMMAND chmod -R u=rwX,go=rX . WORKING_DIRECTORY ${root} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND find . -exec touch -h -d @${epoch} {} +
  WORKING_DIRECTORY ${root} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${root} ${out}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES ${out})

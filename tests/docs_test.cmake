# The copies of facts whose home is elsewhere must agree with it: the version
# (CMakeLists.txt) in the README's file names and the Debian changelog, and
# the packages that typesetting needs (script/tex-packages) in the README.
#   cmake -DVERSION=1.2.3 -DTOP=source-tree -P docs_test.cmake
cmake_minimum_required(VERSION 3.25)
set(failed FALSE)
macro(differs what)
  message(SEND_ERROR "${what}")
  set(failed TRUE)
endmacro()

file(READ ${TOP}/README.md readme)
string(REGEX MATCHALL "booklet[-_][0-9]+\\.[0-9]+\\.[0-9]+" names "${readme}")
if(NOT names)
  differs("README.md names no release file")
endif()
foreach(name IN LISTS names)
  string(REGEX REPLACE "^booklet[-_]" "" version "${name}")
  if(NOT version STREQUAL VERSION)
    differs("README.md names ${name}, but the version is ${VERSION}")
  endif()
endforeach()

file(STRINGS ${TOP}/docs/changelog top LIMIT_COUNT 1)
if(NOT top MATCHES "^booklet \\(${VERSION}\\) ")
  differs("the changelog's last entry is \"${top}\", not version ${VERSION}")
endif()

file(STRINGS ${TOP}/script/tex-packages packages)
if(NOT readme MATCHES "sudo apt-get install --no-install-recommends (texlive[^`]*)```")
  differs("README.md has no line that installs what typesetting needs")
endif()
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" listed "${CMAKE_MATCH_1}")
list(REMOVE_ITEM listed "")
if(NOT listed STREQUAL packages)
  differs("README.md installs ${listed} for typesetting; script/tex-packages lists ${packages}")
endif()

if(failed)
  message(FATAL_ERROR "README.md or the changelog disagrees with the build")
endif()

# Every document names booklet's version as project() gives it
# (CMakeLists.txt), so that a bump that leaves a copy behind fails, naming the
# file and the line: README.md, CONTRIBUTING.md, docs/*.md and the man page's
# source wherever they name a version of booklet, and the Debian changelog's
# top entry. The man page takes its version from project() when it is
# configured, and must keep doing so.
#
# A version of booklet is one written after its name: the file and folder
# names of a release (booklet-1.2.3-windows-x86_64.zip, booklet_1.2.3_amd64.deb,
# booklet-1.2.3/, with troff's \- in the man page) and prose ("booklet 1.2.3",
# "booklet version 1.2.3", "booklet (1.2.3)"). Other tools' versions (CMake
# 3.25, latexmk 4.79, wine 10.0, GCC 14) never follow booklet's name, and do
# not count.
#   cmake -DVERSION=1.2.3 -DTOP=source-tree -P version_test.cmake
cmake_minimum_required(VERSION 3.25)
set(failed FALSE)
function(differs what)
  message(SEND_ERROR "${what}")
  set(failed TRUE PARENT_SCOPE)
endfunction()

# The name, in any case and perhaps marked as code or bold, then a joint, then the version: two or more numbers
# with dots between, taken whole, so that a version with a part left out or
# one too many differs too; then the rest of a file's name, for the message.
set(joint "(-|_|\\\\-|[ \t\n]+version[ \t\n]+|[ \t\n]*\\(|[ \t\n]+)v?")
set(pattern "booklet[`*]*${joint}([0-9]+(\\.[0-9]+)+)([^] \t\n`'\"|()<>,;:*[]*)")

# The documents, by name under the top: docs/*.md found with the top's own
# path escaped, since a glob reads "[", "]", "*" and "?" in it as a pattern.
string(REGEX REPLACE "([][*?])" "[\\1]" escaped "${TOP}")
file(GLOB guides LIST_DIRECTORIES false RELATIVE "${TOP}" "${escaped}/docs/*.md")
list(SORT guides)
set(documents README.md CONTRIBUTING.md ${guides} docs/booklet.1.in)

foreach(document IN LISTS documents)
  set(named_${document} 0)
  file(READ "${TOP}/${document}" text)
  # Matched in lower case; named as written, at the same place (only ASCII
  # letters change case, so the two stay alike in length).
  string(TOLOWER "${text}" rest)
  set(line 1)
  set(offset 0)
  while(rest MATCHES "${pattern}")
    set(found "${CMAKE_MATCH_0}")
    set(version "${CMAKE_MATCH_2}")
    string(FIND "${rest}" "${found}" at)
    string(LENGTH "${found}" length)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${line} + ${count}")
    math(EXPR from "${offset} + ${at}")
    string(SUBSTRING "${text}" ${from} ${length} written)
    string(REGEX REPLACE "[ \t\n]+" " " written "${written}")
    string(REGEX REPLACE "[.]+$" "" written "${written}")
    if(NOT version STREQUAL VERSION)
      differs("${document}:${line} names ${written}, but the version is ${VERSION}")
    endif()
    math(EXPR named_${document} "${named_${document}} + 1")
    string(REGEX MATCHALL "\n" breaks "${found}")
    list(LENGTH breaks count)
    math(EXPR line "${line} + ${count}")
    math(EXPR after "${at} + ${length}")
    math(EXPR offset "${offset} + ${after}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
  endwhile()
endforeach()

# README.md gives the release's file names: a pattern that no longer finds
# them would pass every stale copy.
if(named_README.md EQUAL 0)
  differs("README.md names no version of booklet, where it gives the release's files")
endif()

string(REPLACE "." "\\." version_pattern "${VERSION}")
file(READ "${TOP}/docs/changelog" changelog)
string(REGEX MATCH "^[^\n]*" top "${changelog}")
if(NOT top MATCHES "^booklet \\(${version_pattern}\\) ")
  differs("docs/changelog:1, the top entry, is \"${top}\", not version ${VERSION}")
endif()

file(STRINGS "${TOP}/docs/booklet.1.in" title REGEX "^\\.TH " LIMIT_COUNT 1)
if(NOT title MATCHES "\"booklet @PROJECT_VERSION@\"")
  differs("docs/booklet.1.in's .TH line, \"${title}\", does not take the version from project() (\"booklet @PROJECT_VERSION@\")")
endif()

if(failed)
  message(FATAL_ERROR "a document names another version than project()'s, ${VERSION}")
endif()

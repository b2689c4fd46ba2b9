# The copies of facts whose home is elsewhere must agree with it, and the
# documents must keep their readers' order:
#   - the Debian packages that typesetting needs (script/tex-packages) in the
#     README's install line;
#   - the LaTeX packages that README.md and the man page name, and the ones
#     that the package booklet writes loads;
#   - the XeLaTeX and LuaLaTeX title line of the man page, and the guide's,
#     which the typesetting tests use;
#   - every macro the package defines, called in the worked example;
#   - in README.md, installing TeX and typesetting before the release and
#     before any word of the tests and the benchmark;
#   - every test that CONTRIBUTING.md names, in ctest's list;
#   - every test in exactly one of the tiers, each of which CONTRIBUTING.md
#     names.
# The version in every document is the core tier's
# (Docs.EveryDocumentNamesTheProjectsVersion, version_test.cmake).
#   cmake -DTOP=source-tree -DBOOKLET=program -DMANUAL=booklet.1
#         -DCTEST=ctest -DBUILD=build-tree -DTIERS=core,cross,... -P docs_test.cmake
cmake_minimum_required(VERSION 3.25)
set(failed FALSE)
function(differs what)
  message(SEND_ERROR "${what}")
  set(failed TRUE PARENT_SCOPE)
endfunction()

file(READ ${TOP}/README.md readme)
file(STRINGS ${TOP}/script/tex-packages packages)
if(NOT readme MATCHES "sudo apt-get install --no-install-recommends (texlive[^`]*)```")
  differs("README.md has no line that installs what typesetting needs")
endif()
string(REGEX REPLACE "[ \t\r\n\\\\]+" ";" listed "${CMAKE_MATCH_1}")
list(REMOVE_ITEM listed "")
if(NOT listed STREQUAL packages)
  differs("README.md installs ${listed} for typesetting; script/tex-packages lists ${packages}")
endif()

# The package as booklet writes it, and what it loads: every package but the
# ones under \iffont, a switch that no option turns on.
set(scratch ${BUILD}/docs-test)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
execute_process(COMMAND ${BOOKLET} WORKING_DIRECTORY ${scratch} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "booklet failed: ${status}")
endif()
file(READ ${scratch}/contest.sty package)
file(READ ${scratch}/yea.tex document)
file(REMOVE_RECURSE ${scratch})
string(REGEX REPLACE "\\\\iffont[^\\\\]*\\\\usepackage{[^}]*}[^\\\\]*\\\\fi" "" always "${package}")
string(REGEX MATCHALL "\\\\(usepackage|RequirePackage)(\\[[^]]*\\])?{[^}]*}" loads "${always}")
set(loaded "")
foreach(load IN LISTS loads)
  string(REGEX REPLACE ".*{([^}]*)}" "\\1" names "${load}")
  string(REPLACE "," ";" names "${names}")
  list(APPEND loaded ${names})
endforeach()
list(SORT loaded)

file(READ ${MANUAL} manual)
foreach(document README.md booklet.1)
  if(document STREQUAL "README.md")
    set(text "${readme}")
  else()
    set(text "${manual}")
  endif()
  # The list runs from "LaTeX packages" to the first ";" or ".".
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${text}")
  if(NOT flat MATCHES "LaTeX packages ([^;.]*)[;.]")
    differs("${document} names no LaTeX packages")
    continue()
  endif()
  string(REGEX REPLACE "(, | and )" ";" named "${CMAKE_MATCH_1}")
  list(SORT named)
  if(NOT named STREQUAL loaded)
    differs("${document} names the LaTeX packages ${named}; contest.sty loads ${loaded}")
  endif()
endforeach()

# The title line: the guide's is the one the typesetting tests add; the man
# page's, with its \e for each backslash, must be the same.
file(READ ${TOP}/docs/guide.md guide)
string(REGEX MATCH "\n(\\\\PassOptionsToPackage{no-math}{fontspec}[^\n]*\\\\alegreyafont[^\n]*)\n" line
  "${guide}")
set(readme_line "${CMAKE_MATCH_1}")
string(REGEX MATCH "\n(\\\\ePassOptionsToPackage[^\n]*)\n" line "${manual}")
string(REPLACE "\\e" "\\" manual_line "${CMAKE_MATCH_1}")
if(readme_line STREQUAL "")
  differs("docs/guide.md gives no title line for XeLaTeX and LuaLaTeX")
elseif(NOT manual_line STREQUAL readme_line)
  differs("the man page's title line is \"${manual_line}\"; docs/guide.md's is \"${readme_line}\"")
endif()

# Every macro the package defines is called in the worked example, as its
# first line and README.md say.
file(READ ${TOP}/examples/winter-invitational.tex example)
string(REGEX REPLACE "%[^\n]*" "" example "${example}") # its comments name the macros too
string(REGEX MATCHALL "\\\\(newcommand\\*?|DeclareRobustCommand){\\\\[A-Za-z]+}" defined
  "${package}")
foreach(definition IN LISTS defined)
  string(REGEX REPLACE ".*{\\\\([A-Za-z]+)}" "\\1" macro "${definition}")
  if(NOT example MATCHES "\\\\${macro}([^A-Za-z]|$)")
    differs("examples/winter-invitational.tex does not call \\${macro}")
  endif()
endforeach()

# A contest writer reads how to install TeX and typeset before anything
# about releases, tests or the benchmark.
foreach(first "sudo apt-get install --no-install-recommends texlive" "pdflatex yea.tex")
  string(FIND "${readme}" "${first}" at)
  foreach(later "\n## Release" "hyperfine" "ctest" "lintian")
    string(FIND "${readme}" "${later}" later_at)
    if(at EQUAL -1 OR (NOT later_at EQUAL -1 AND later_at LESS at))
      string(STRIP "${later}" later)
      differs("in README.md \"${later}\" comes before \"${first}\"")
    endif()
  endforeach()
endforeach()

# Every test that CONTRIBUTING.md names (`Suite.Name`, or a pattern with *)
# is one that ctest lists, and it says how to run one.
file(READ ${TOP}/CONTRIBUTING.md contributing)
if(NOT contributing MATCHES "ctest --test-dir build -R ")
  differs("CONTRIBUTING.md does not say how to run one test with ctest -R")
endif()
execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N OUTPUT_VARIABLE listing
  RESULT_VARIABLE status)
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]+" tests "${listing}")
list(TRANSFORM tests REPLACE "Test +#[0-9]+: " "")
if(NOT status EQUAL 0 OR NOT tests)
  message(FATAL_ERROR "ctest -N lists no tests")
endif()
# The names stand in the map, the section headed "Which test holds what".
string(FIND "${contributing}" "\n## Which test holds what" map_at)
if(map_at EQUAL -1)
  differs("CONTRIBUTING.md has no section \"Which test holds what\"")
endif()
math(EXPR map_at "${map_at} + 1")
string(SUBSTRING "${contributing}" ${map_at} -1 map)
string(FIND "${map}" "\n## " next_at)
if(next_at GREATER 0)
  string(SUBSTRING "${map}" 0 ${next_at} map)
endif()
string(REGEX MATCHALL "`[A-Z][A-Za-z0-9]*[./][^` ]+`" named "${map}")
if(NOT named)
  differs("the map in CONTRIBUTING.md names no test")
endif()
list(REMOVE_DUPLICATES named)
foreach(name IN LISTS named)
  string(REPLACE "`" "" name "${name}")
  string(REGEX REPLACE "([.+?()^$])" "\\\\\\1" pattern "${name}")
  string(REPLACE "*" "[^;]*" pattern "${pattern}")
  set(found FALSE)
  foreach(test IN LISTS tests)
    if(test MATCHES "^${pattern}$")
      set(found TRUE)
      break()
    endif()
  endforeach()
  if(NOT found)
    differs("CONTRIBUTING.md names ${name}, which is no test")
  endif()
endforeach()

# Every test carries the label of exactly one tier, which CONTRIBUTING.md
# names, so that ctest -L runs each tier whole.
string(REPLACE "," ";" tiers "${TIERS}")
set(labelled 0)
foreach(tier IN LISTS tiers)
  execute_process(COMMAND ${CTEST} --test-dir ${BUILD} -N -L "^${tier}$" OUTPUT_VARIABLE listing)
  string(REGEX MATCH "Total Tests: ([0-9]+)" total "${listing}")
  math(EXPR labelled "${labelled} + ${CMAKE_MATCH_1}")
  if(NOT contributing MATCHES "`${tier}`")
    differs("CONTRIBUTING.md does not name the tier ${tier}")
  endif()
endforeach()
list(LENGTH tests count)
if(NOT labelled EQUAL count)
  differs("of ${count} tests, ${labelled} labels of a tier (${TIERS}) are given: each test has one")
endif()

if(failed)
  message(FATAL_ERROR "a document disagrees with the build")
endif()

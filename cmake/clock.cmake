# The build's clock: the one time that every time stamp of a build carries
# (the man page's date, the Windows program's header, every archive member),
# so that one commit gives the same bytes whenever, wherever and by whomever
# it is built. The first of:
#   1. SOURCE_DATE_EPOCH, the caller's: a decimal number of seconds since
#      1970-01-01 UTC, with no sign and no leading zero (which a POSIX shell
#      would read as octal), up to 4354819199, 2107-12-31 23:59:59, the last
#      time a ZIP can hold; anything else stops here, and empty is as unset;
#   2. the time of the last commit in this tree's own git history, whoever
#      owns the checkout (never that of a repository the tree sits in);
#   3. the commit's time that a source archive carries in cmake/commit;
#   4. now, which the build says in one line.
# A commit dated past what every artefact can carry stops here too, named.
# booklet_clock(TOP) sets BOOKLET_EPOCH, BOOKLET_CLOCK (caller, git, archive
# or now), BOOKLET_COMMIT (the commit's hash, or "" where none is known),
# BOOKLET_CLOCK_FILES (the files of git's that name the commit, and the
# folders that hold them: a new commit, a checkout or git packing its
# references changes one of them) and, for now, BOOKLET_CLOCK_WHY, what was
# missing.
# As a script it prints the three on one line, for script/release:
#   cmake -DTOP=DIR -P cmake/clock.cmake

function(booklet_clock top)
  set(epoch "")
  set(clock "")
  set(commit "")
  set(files "")
  set(caller "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT caller STREQUAL "")
    string(LENGTH "${caller}" digits)
    if(NOT caller MATCHES "^(0|[1-9][0-9]*)$" OR digits GREATER 10 OR caller GREATER 4354819199)
      message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${caller}\": it must be a decimal number of "
        "seconds since 1970-01-01 UTC, with no sign and no leading zero, from 0 to 4354819199 "
        "(2107-12-31 23:59:59, the last time a ZIP can hold), or unset")
    endif()
    set(epoch ${caller})
    set(clock caller)
  endif()

  if(EXISTS ${top}/.git)
    find_package(Git QUIET)
    if(GIT_FOUND)
      # Named explicitly, the tree's own .git is read and no other; the
      # checkout may belong to another user, which git would refuse.
      execute_process(COMMAND ${GIT_EXECUTABLE} -c safe.directory=${top}
          --git-dir=${top}/.git log -1 --format=%ct:%H
        OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(head MATCHES "^([0-9]+):([0-9a-f]+)$")
        set(commit ${CMAKE_MATCH_2})
        if(clock STREQUAL "")
          set(epoch ${CMAKE_MATCH_1})
          set(clock git)
        endif()
      endif()
      # HEAD names a branch or a commit; the branch's own file, or packed-refs,
      # names its commit. Those of them that exist, and the folders they are
      # in: git writes a reference by renaming a new file into place, and
      # packing the references removes the branch's file, so each change
      # leaves its folder with a new time.
      execute_process(COMMAND ${GIT_EXECUTABLE} -c safe.directory=${top}
          --git-dir=${top}/.git rev-parse --symbolic-full-name HEAD
        OUTPUT_VARIABLE ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(names HEAD packed-refs)
      if(ref MATCHES "^refs/")
        list(APPEND names ${ref})
      endif()
      foreach(name IN LISTS names)
        execute_process(COMMAND ${GIT_EXECUTABLE} -c safe.directory=${top}
            --git-dir=${top}/.git rev-parse --path-format=absolute --git-path ${name}
          OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
        if(NOT path STREQUAL "" AND EXISTS "${path}")
          list(APPEND files "${path}")
        endif()
        get_filename_component(folder "${path}" DIRECTORY)
        if(NOT folder STREQUAL "" AND IS_DIRECTORY "${folder}")
          list(APPEND files "${folder}")
        endif()
      endforeach()
    endif()
  endif()

  if(commit STREQUAL "" AND EXISTS ${top}/cmake/commit)
    file(STRINGS ${top}/cmake/commit time REGEX "^time [0-9]+$")
    file(STRINGS ${top}/cmake/commit hash REGEX "^commit [0-9a-f]+$")
    if(time AND hash)
      string(REPLACE "commit " "" commit "${hash}")
      if(clock STREQUAL "")
        string(REPLACE "time " "" epoch "${time}")
        set(clock archive)
      endif()
    endif()
  endif()

  # The commit's time, where it is the clock, must fit every artefact too.
  if(clock STREQUAL "git" OR clock STREQUAL "archive")
    string(LENGTH "${epoch}" digits)
    if(digits GREATER 10 OR epoch GREATER 4354819199)
      message(FATAL_ERROR "The last commit, ${commit}, is dated ${epoch} seconds since "
        "1970-01-01 UTC, past 4354819199 (2107-12-31 23:59:59), the last time a ZIP can hold: "
        "date the commit earlier, or give the build its time in SOURCE_DATE_EPOCH")
    endif()
  endif()

  set(why "")
  if(clock STREQUAL "")
    string(TIMESTAMP epoch "%s" UTC)
    set(clock now)
    if(EXISTS ${top}/.git AND NOT GIT_FOUND)
      set(why "SOURCE_DATE_EPOCH is unset, and git is not installed to read the last commit's time")
    else()
      set(why "Neither SOURCE_DATE_EPOCH, a git history nor a source archive's commit time")
    endif()
  endif()
  set(BOOKLET_CLOCK_WHY "${why}" PARENT_SCOPE)
  set(BOOKLET_EPOCH ${epoch} PARENT_SCOPE)
  set(BOOKLET_CLOCK ${clock} PARENT_SCOPE)
  set(BOOKLET_COMMIT "${commit}" PARENT_SCOPE)
  list(REMOVE_DUPLICATES files)
  set(BOOKLET_CLOCK_FILES "${files}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  booklet_clock(${TOP})
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${BOOKLET_EPOCH} ${BOOKLET_CLOCK} ${BOOKLET_COMMIT}")
endif()

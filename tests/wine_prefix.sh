#!/usr/bin/env bash
# Makes the wine prefix of one ctest run, or removes it. ctest sets
# BOOKLET_WINE, for this script and for each Windows test, to the build
# folder's folder of prefixes; each run's is the folder in it named after the
# run's ctest process, which is the parent of this script and of every test
# (tests/windows_test.cpp). So two runs at once, in one build folder or in
# two, each have a prefix of their own, and the tests find theirs with no
# path compiled in. A run's folder holds the prefix (prefix/); the private
# runtime folder that wine asks for (runtime/, XDG_RUNTIME_DIR, mode 0700:
# without one, wine 10 writes a complaint into the standard error that the
# tests read as booklet's); and the start of its ctest (started), which tells
# the folder of a run that has ended from one that goes on under a process
# number used again.
#
# Debian's wine makes the folder of a prefix's server socket, wine-XXXXXX, in
# /tmp and writes its name into the prefix's file wineserver; it is removed
# with the prefix. Wine runs without TMPDIR: Debian 13's wine aborts
# ("free(): invalid pointer") whenever TMPDIR is set, and with one set, the
# server is found only by programs that have the same.
#
# The prefix's server stays up until the prefix is removed: one that leaves
# once its last program has ended races with a program that starts at that
# moment, which then fails with status 1 ("wine client error: recvmsg:
# Connection reset by peer"), as one run in a few thousand did. So it is
# stopped, and waited for, before its run's folder is removed: a server
# whose prefix is removed under it runs on where nothing finds it, and a
# file that a program of its holds is no longer held for the programs of the
# next prefix.
#
# make first removes the prefix of this run, made already where ctest
# --repeat makes it again, and those of runs that have ended, cut short
# before they could remove their own.
# Usage: wine_prefix.sh make|remove
set -euo pipefail
. "$(dirname "$0")/lib.sh"
: "${BOOKLET_WINE:?is not set: ctest sets it to the folder of the wine prefixes of the build}"
export WINEDEBUG=-all
need wine wineboot wineserver flock

# The start of a process, in clock ticks since the machine started; nothing
# once it has ended. The fields after the name, which may hold spaces and
# parentheses, start at the third, so the start, the 22nd, is the 20th.
started() { # process number
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  read -ra stat <<<"${stat##*) }"
  echo "${stat[19]}"
}

# The environment of wine in a run's folder.
in_run() { # run's folder, command...
  env -u TMPDIR WINEPREFIX="$1/prefix" XDG_RUNTIME_DIR="$1/runtime" "${@:2}"
}

# Stops the server of a run's prefix, waits for it, and removes the run's
# folder and its server's folder in /tmp.
remove() { # run's folder
  local server=""
  if [ -d "$1/prefix" ]; then
    in_run "$1" wineserver --kill 2>/dev/null || true
    in_run "$1" wineserver --wait 2>/dev/null || true
    server=$(cat "$1/prefix/wineserver" 2>/dev/null || true)
  fi
  # Only a name wine makes, and only a folder of this user's.
  case $server in
  wine-[[:alnum:]][[:alnum:]][[:alnum:]][[:alnum:]][[:alnum:]][[:alnum:]])
    [ ! -d "/tmp/$server" ] || [ ! -O "/tmp/$server" ] || rm -rf "/tmp/$server"
    ;;
  esac
  rm -rf "$1"
}

run=$BOOKLET_WINE/$PPID
case $1 in
make)
  mkdir -p "$BOOKLET_WINE"
  # One make at a time in a build folder, so that two never remove the same
  # ended run's prefix at once, nor one the folder another has just made.
  exec 9<"$BOOKLET_WINE"
  flock 9
  for folder in "$BOOKLET_WINE"/*/; do
    folder=${folder%/}
    [ -d "$folder" ] || continue
    mine=$(cat "$folder/started" 2>/dev/null || true)
    if [ "$folder" = "$run" ] || [ -z "$mine" ] || [ "$(started "${folder##*/}")" != "$mine" ]; then
      # A test of a run cut short may still be running, and its wine makes
      # a missing prefix again (in a folder that is still there), so the
      # folder is moved out of its way before its server is stopped.
      case $folder in
      *-ended) ;;
      *)
        [ ! -d "$folder-ended" ] || remove "$folder-ended"
        mv "$folder" "$folder-ended"
        folder=$folder-ended
        ;;
      esac
      remove "$folder"
    fi
  done
  mkdir -m 0700 "$run" "$run/runtime"
  started $PPID >"$run/started"
  exec 9<&-
  in_run "$run" wineboot --init </dev/null >/dev/null 2>&1
  in_run "$run" wineserver --wait
  in_run "$run" wineserver --persistent </dev/null >/dev/null 2>&1
  ;;
remove)
  remove "$run"
  ;;
esac

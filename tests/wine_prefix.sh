#!/usr/bin/env bash
# Makes the wine prefix that the Windows tests of one build folder share, or
# removes it. BOOKLET_WINE, which ctest sets for this script and for each
# Windows test, names the folder that holds the prefix (prefix/) and the
# private runtime folder that wine asks for (runtime/, XDG_RUNTIME_DIR, mode
# 0700): without one, wine 10 writes a complaint into the standard error that
# the tests read as booklet's.
#
# The prefix's server stays up until the prefix is removed: one that leaves
# once its last program has ended races with a program that starts at that
# moment, which then fails with status 1 ("wine client error: recvmsg:
# Connection reset by peer"), as one run in a few thousand did. So both make
# and remove first stop the server of a prefix already there (left by a run
# cut short, or made again by ctest --repeat) and wait for it to end: a server
# whose prefix is removed under it runs on where nothing finds it, and a file
# that a program of its holds is no longer held for the programs of the next
# prefix. Debian's wine keeps the server's socket in a folder of its own in
# the temporary directory (wine-XXXXXX), which the prefix's file "wineserver"
# names; it goes with the prefix.
# Usage: wine_prefix.sh make|remove
set -euo pipefail
. "$(dirname "$0")/lib.sh"
: "${BOOKLET_WINE:?is not set: ctest sets it to the folder of the wine prefix of the build}"
export WINEPREFIX=$BOOKLET_WINE/prefix XDG_RUNTIME_DIR=$BOOKLET_WINE/runtime WINEDEBUG=-all
need wine wineboot wineserver

remove() {
  [ -d "$BOOKLET_WINE" ] || return 0
  local server=""
  if [ -d "$WINEPREFIX" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    [ ! -f "$WINEPREFIX/wineserver" ] || server=$(cat "$WINEPREFIX/wineserver")
  fi
  case $server in
  wine-??????) rm -rf "${TMPDIR:-/tmp}/$server" ;;
  esac
  rm -rf "$BOOKLET_WINE"
}

case $1 in
make)
  remove
  mkdir -p "$BOOKLET_WINE"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
  wineserver --persistent </dev/null >/dev/null 2>&1
  ;;
remove)
  remove
  ;;
esac

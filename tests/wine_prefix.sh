#!/usr/bin/env bash
# Makes the wine prefix that the Windows tests share, or removes it, with the
# private runtime folder that wine asks for (XDG_RUNTIME_DIR, mode 0700):
# without one, wine 10 writes a complaint into the standard error that the
# tests read as booklet's. Its server stays up until the prefix is removed:
# one that leaves once its last program has ended races with a program that
# starts at that moment, which then fails with status 1 ("wine client error:
# recvmsg: Connection reset by peer"), as one run in a few thousand did.
# Usage: wine_prefix.sh make|remove PREFIX RUNTIME_DIR
set -euo pipefail
. "$(dirname "$0")/lib.sh"
export WINEPREFIX=$2 XDG_RUNTIME_DIR=$3 WINEDEBUG=-all
need wine wineboot wineserver
case $1 in
make)
  rm -rf "$WINEPREFIX" "$XDG_RUNTIME_DIR"
  mkdir -m 0700 "$XDG_RUNTIME_DIR"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
  wineserver --persistent </dev/null >/dev/null 2>&1
  ;;
remove)
  wineserver --kill 2>/dev/null || true
  rm -rf "$WINEPREFIX" "$XDG_RUNTIME_DIR"
  ;;
esac

#!/usr/bin/env bash
# Makes the wine prefix that the Windows tests share, or removes it.
# Usage: wine_prefix.sh make|remove DIR. Without wine there is nothing to do:
# the tests that need it say so themselves.
set -euo pipefail
export WINEPREFIX=$2 WINEDEBUG=-all
command -v wine >/dev/null || exit 0
case $1 in
make)
  rm -rf "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1
  wineserver --wait
  ;;
remove)
  wineserver --kill 2>/dev/null || true
  rm -rf "$WINEPREFIX"
  ;;
esac

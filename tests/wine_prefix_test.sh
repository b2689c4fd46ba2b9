#!/usr/bin/env bash
# The wine prefixes that tests/wine_prefix.sh makes, in a folder of prefixes
# of this test's own: one run that ends without removing its prefix, as one
# cut short does, then two runs at once, each the parent of its make and its
# remove as ctest is. Catches a make that takes or removes the prefix of a
# run that goes on, one that leaves a server or a folder of a run that has
# ended, and a remove that leaves anything of wine's behind, also its
# server's folder in /tmp. The caller's TMPDIR is one of this test's own, as
# a contributor's may be: wine, which aborts with one on Debian 13, must run
# without it, and nothing may land there.
set -euo pipefail
here=$(cd -- "$(dirname -- "$0")" && pwd)
. "$here/lib.sh"
need wine wineboot wineserver flock
script=$here/wine_prefix.sh
scratch=$(mktemp -d)
export BOOKLET_WINE=$scratch/wine TMPDIR=$scratch/tmp
mkdir "$TMPDIR"
servers=()
# Whatever a failure leaves is stopped and removed.
trap 'for run in "$BOOKLET_WINE"/*/; do
  env -u TMPDIR WINEPREFIX=${run}prefix wineserver --kill 2>/dev/null || true
done; rm -rf "$scratch" "${servers[@]}"' EXIT

# The processes that run for a prefix, its server and its programs, which
# all hold its path in WINEPREFIX.
of_prefix() { # prefix
  local count=0 environ
  for environ in /proc/[0-9]*/environ; do
    if grep -qzxF -- "WINEPREFIX=$1" "$environ" 2>/dev/null; then
      count=$((count + 1))
    fi
  done
  echo "$count"
}

# The folders of the servers of the runs made so far, in /tmp, which wine
# names in each prefix.
note_server() { # run
  local name
  name=$(cat "$BOOKLET_WINE/$1/prefix/wineserver" 2>/dev/null) || true
  [[ $name =~ ^wine-[[:alnum:]]{6}$ ]] ||
    fail "the prefix of run $1 names no server's folder in its file wineserver: '$name'"
  [ -d "/tmp/$name" ] || fail "run $1's server has no folder /tmp/$name"
  servers+=("/tmp/$name")
}

# A run with a server, whose parent has ended.
ended=$(sh -c 'bash "$0" make >&2 && echo $$' "$script")
[ -d "$BOOKLET_WINE/$ended/prefix" ] || fail "a make made no prefix in a folder named after its parent"
[ "$(of_prefix "$BOOKLET_WINE/$ended/prefix")" -gt 0 ] || fail "the prefix has no server once made"
note_server "$ended"

# Two runs at once: the second is this script's; the first's parent waits for
# a line before it removes its prefix.
mkfifo "$scratch/go"
sh -c 'bash "$0" make >&2 || exit; echo $$ >"$1"; read -r _; bash "$0" remove; status=$?; exit $status' \
  "$script" "$scratch/other" <"$scratch/go" &
other_parent=$!
exec 3>"$scratch/go"
bash "$script" make 3>&-
while [ ! -s "$scratch/other" ] && kill -0 $other_parent 2>/dev/null; do sleep 0.2; done
other=$(cat "$scratch/other" 2>/dev/null) || fail "the other run's make failed"
mine=$$

[ ! -e "$BOOKLET_WINE/$ended" ] || fail "a make left the folder of a run that has ended"
[ ! -e "$BOOKLET_WINE/$ended-ended" ] || fail "a make left the folder of a run that has ended, moved"
[ "$(of_prefix "$BOOKLET_WINE/$ended/prefix")" -eq 0 ] ||
  fail "a make left the server of a run that has ended running"
for run in "$mine" "$other"; do
  [ -d "$BOOKLET_WINE/$run/prefix" ] || fail "run $run lost its prefix to the other's make"
  [ "$(of_prefix "$BOOKLET_WINE/$run/prefix")" -gt 0 ] || fail "run $run has no server"
  note_server "$run"
done
[ ! -e "${servers[0]}" ] || fail "a make left the server's folder of a run that has ended: ${servers[0]}"

bash "$script" remove 3>&-
[ ! -e "$BOOKLET_WINE/$mine" ] || fail "a remove left its run's folder"
[ "$(of_prefix "$BOOKLET_WINE/$mine/prefix")" -eq 0 ] || fail "a remove left its run's server running"
[ -d "$BOOKLET_WINE/$other/prefix" ] || fail "a remove took the prefix of another run"
[ "$(of_prefix "$BOOKLET_WINE/$other/prefix")" -gt 0 ] || fail "a remove stopped the server of another run"

echo go >&3
exec 3>&-
wait $other_parent || fail "the other run's remove failed"
[ -z "$(ls -A "$BOOKLET_WINE")" ] || fail "the runs left in the folder of prefixes: $(ls -A "$BOOKLET_WINE")"
[ "$(of_prefix "$BOOKLET_WINE/$other/prefix")" -eq 0 ] || fail "a remove left its run's server running"
for server in "${servers[@]}"; do
  [ ! -e "$server" ] || fail "the runs left their server's folder $server"
done
[ -z "$(ls -A "$TMPDIR")" ] || fail "the runs left in the caller's temporary directory: $(ls -A "$TMPDIR")"

#!/usr/bin/env bash
# The build's clock, one row at a time: what a configure of this tree or of a
# copy of it dates the man page by, or refuses. The copies' last commit is
# dated 2001-01-01, so that today's date cannot pass by chance.
# Usage: clock_test.sh ROW TOP
set -euo pipefail
. "$(dirname "$0")/lib.sh"
row=$1
top=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# Every row but the first dates a clone of this checkout.
if [ "$row" != MalformedEpochStopsTheConfigure ]; then
  need_git_checkout "$top"
  dated_clone "$top" "$work/clone"
fi

# Configures the tree into a new build folder, with the environment given,
# and prints the configure's output; its status is the configure's.
configure() { # tree, env...
  local tree=$1
  shift
  rm -rf "$work/build"
  env -u SOURCE_DATE_EPOCH "$@" cmake -S "$tree" -B "$work/build" >"$work/configure.log" 2>&1
  local status=$?
  cat "$work/configure.log"
  return $status
}

# The configure works, says nothing of a missing clock, and dates the man
# page by the day given.
dated() { # day, tree, env...
  local day=$1 output
  shift
  output=$(configure "$@") || fail "the configure failed: $output"
  if grep -q "the time stamps are today's" <<<"$output"; then
    fail "the configure says it has no clock: $output"
  fi
  [ "$(man_date "$work/build/booklet.1")" = "$day" ] \
    || fail "the man page is dated $(man_date "$work/build/booklet.1"), not $day"
}

# A source archive as git archive makes it, unpacked into a folder.
archive() { # folder
  mkdir -p "$1"
  git -C "$work/clone" archive --format=tar --prefix=booklet/ HEAD | tar -xf - -C "$1"
}

case $row in
MalformedEpochStopsTheConfigure)
  # The tree itself: a configure that stops writes nothing into it.
  # A leading zero would be octal to a shell, and past 2107 no ZIP holds it.
  for value in abc ' 123' '123 ' 1e9 0x10 +5 -1 010 08 00 9223372036854775807 4354819200 \
    99999999999999999999999; do
    if output=$(configure "$top" SOURCE_DATE_EPOCH="$value"); then
      fail "SOURCE_DATE_EPOCH=\"$value\" did not stop the configure"
    fi
    grep -qF "SOURCE_DATE_EPOCH is \"$value\"" <<<"$output" \
      || fail "SOURCE_DATE_EPOCH=\"$value\" stopped it without naming the variable and the value: $output"
  done
  ;;
EpochAtEitherBoundDatesTheBuild)
  dated 1970-01-01 "$work/clone" SOURCE_DATE_EPOCH=0
  dated 2107-12-31 "$work/clone" SOURCE_DATE_EPOCH=4354819199
  ;;
EmptyEpochIsTheCommitsTime)
  dated "$dated_day" "$work/clone" SOURCE_DATE_EPOCH=
  ;;
AnotherUsersCheckoutIsDatedByItsCommit)
  # root owns the clone; uid 65534 configures it, as a build user would. It
  # is readable by others, as a shared checkout is, whatever the umask.
  [ "$(id -u)" = 0 ] || skip "configuring as another user needs root"
  need setpriv
  chmod -R a+rX "$work/clone"
  mkdir "$work/build" && chown 65534:65534 "$work/build"
  output=$(cd "$work" && setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u SOURCE_DATE_EPOCH HOME="$work/build" cmake -S "$work/clone" -B "$work/build" 2>&1) \
    || fail "the configure as uid 65534 failed: $output"
  ! grep -q "the time stamps are today's" <<<"$output" || fail "it found no clock: $output"
  [ "$(man_date "$work/build/booklet.1")" = "$dated_day" ] \
    || fail "the man page is dated $(man_date "$work/build/booklet.1"), not $dated_day"
  ;;
ArchiveWithoutGitIsDatedByItsCommit)
  archive "$work/export"
  dated "$dated_day" "$work/export/booklet"
  ;;
ArchiveInsideAnotherRepositoryIsDatedByItsOwnCommit)
  # A packaging repository whose own last commit is dated 2010-01-01.
  git init -q "$work/packaging"
  dated_commit "$work/packaging" 1262304000 "Packaging"
  archive "$work/packaging/upstream"
  dated "$dated_day" "$work/packaging/upstream/booklet"
  ;;
BuildFolderFollowsItsCommit)
  # Configured at one commit, built after a later one, then after checking
  # out the first again: each build is dated by the commit it builds, in the
  # man page and in what cpack will date the archives by.
  dated "$dated_day" "$work/clone"
  dated_commit "$work/clone" 1009843200 "Dated 2002-01-01"
  for step in 2002-01-01:1009843200 "$dated_day:$dated_epoch"; do
    env -u SOURCE_DATE_EPOCH cmake --build "$work/build" >"$work/build.log" 2>&1 \
      || { cat "$work/build.log" >&2; fail "the build failed"; }
    [ "$(man_date "$work/build/booklet.1")" = "${step%%:*}" ] \
      || fail "the man page is dated $(man_date "$work/build/booklet.1"), not ${step%%:*}"
    grep -qx "set(CPACK_BOOKLET_EPOCH \"${step#*:}\")" "$work/build/CPackConfig.cmake" \
      || fail "cpack would date the archives $(grep CPACK_BOOKLET_EPOCH "$work/build/CPackConfig.cmake"), not ${step#*:}"
    git -C "$work/clone" checkout -q --detach HEAD~1
  done
  ;;
BuildFolderFollowsPackedReferences)
  # After git packs the references (git gc does), the branch's own file is
  # gone, and the next build configures without it; the next commit writes
  # it anew, and the build after must follow.
  dated "$dated_day" "$work/clone"
  git -C "$work/clone" pack-refs --all
  env -u SOURCE_DATE_EPOCH cmake --build "$work/build" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; fail "the build failed"; }
  dated_commit "$work/clone" 1009843200 "Dated 2002-01-01"
  env -u SOURCE_DATE_EPOCH cmake --build "$work/build" >"$work/build.log" 2>&1 \
    || { cat "$work/build.log" >&2; fail "the build failed"; }
  [ "$(man_date "$work/build/booklet.1")" = 2002-01-01 ] \
    || fail "the man page is dated $(man_date "$work/build/booklet.1"), not by the new commit (2002-01-01)"
  ;;
CommitPast2107StopsTheConfigure)
  # No ZIP holds a time past 2107: the commit is named, not a variable that
  # the user never set.
  dated_commit "$work/clone" 7258118400 "Dated 2200-01-01"
  if output=$(configure "$work/clone"); then
    fail "a commit dated 2200 did not stop the configure"
  fi
  output=$(tr '\n' ' ' <<<"$output" | sed 's/  */ /g')
  grep -qF "The last commit, $(git -C "$work/clone" rev-parse HEAD), is dated 7258118400" <<<"$output" \
    || fail "the configure does not name the commit and its time: $output"
  ! grep -q 'SOURCE_DATE_EPOCH is' <<<"$output" || fail "it blames SOURCE_DATE_EPOCH: $output"
  ;;
NoClockAtAllSaysSo)
  # The files alone, as a plain copy has them: no history, no archive's time.
  mkdir "$work/files"
  git -C "$work/clone" ls-files -z | (cd "$work/clone" && tar --null -T - -cf -) | tar -xf - -C "$work/files"
  output=$(configure "$work/files") || fail "the configure failed: $output"
  grep -q 'Neither SOURCE_DATE_EPOCH, a git history nor a source archive' <<<"$output" \
    || fail "it does not say that the time stamps are today's: $output"
  [ "$(man_date "$work/build/booklet.1")" = "$(date -u +%F)" ] || fail "the man page is not dated today"
  ;;
*)
  fail "unknown row $row"
  ;;
esac

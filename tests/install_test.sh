#!/usr/bin/env bash
# What users get from installing and from each release artefact. Run from the
# top of the source tree; the archives are made with their workflow presets,
# as a release is made.
# Each artefact must be the same bytes as the release's (release_test.sh).
# Usage: install_test.sh install|deb|linux|linux-aarch64|windows BUILD_DIR
set -euo pipefail
what=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }
# Skips where a tool is missing; in CI, where the tools are installed on
# purpose, fails instead.
need() {
  for tool; do
    if ! command -v "$tool" >/dev/null; then
      [ -z "${CI:-}" ] || fail "$tool is not installed"
      echo "$tool is not installed"
      exit 77
    fi
  done
}
# Runs a booklet (with what starts it, if anything) in a fresh folder; both
# files must be the expected copies.
writes_the_booklet() {
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  (cd "$scratch/run" && "$@") || fail "$* failed"
  for file in yea.tex contest.sty; do
    cmp "tests/expected/$file" "$scratch/run/$file" || fail "$* wrote $file wrong"
  done
}
# Makes a release artefact with its workflow preset, as a release is made,
# and prints its path. Usage: artefact PRESET PATTERN
artefact() {
  cmake --workflow --preset "$1" --fresh >"$scratch/workflow.log" 2>&1 \
    || { cat "$scratch/workflow.log" >&2; fail "cmake --workflow --preset $1 failed"; }
  local made=(build/$1/$2)
  [ -f "${made[0]}" ] || fail "the $1 workflow made no $2"
  local released=$build/release-test/a/build/release/${made[0]##*/}
  cmp "${made[0]}" "$released" >&2 \
    || fail "the $1 workflow's ${made[0]##*/} is not the same bytes as the release's"
  echo "${made[0]}"
}
# The one folder an archive unpacked into.
unpacked() { find "$scratch" -mindepth 1 -maxdepth 1 -name 'booklet-*' -type d; }
linked_statically() { ! readelf -l "$1" | grep -q 'interpreter'; }

case $what in
install)
  cmake --install "$build" --strip --prefix "$scratch/prefix" >/dev/null
  [ -x "$scratch/prefix/bin/booklet" ] || fail "no bin/booklet in the install tree"
  ! readelf -S "$scratch/prefix/bin/booklet" | grep -q '\.symtab' \
    || fail "the installed booklet is not stripped"
  page=$scratch/prefix/share/man/man1/booklet.1
  [ -f "$page" ] || fail "no share/man/man1/booklet.1 in the install tree"
  writes_the_booklet "$scratch/prefix/bin/booklet"
  need groff
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION WARNING 'EXIT STATUS' FILES NOTES; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "the man page has no $section section"
  done
  ;;
deb)
  need dpkg-shlibdeps lintian
  deb=$(artefact deb 'booklet_*.deb')
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/booklet ./usr/share/man/man1/booklet.1.gz \
    ./usr/share/doc/booklet/copyright ./usr/share/doc/booklet/changelog.gz; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file: $contents"
  done
  dpkg-deb -x "$deb" "$scratch/root"
  ! linked_statically "$scratch/root/usr/bin/booklet" || fail "the packaged booklet is static"
  writes_the_booklet "$scratch/root/usr/bin/booklet"
  grep -q '^License: MIT$' "$scratch/root/usr/share/doc/booklet/copyright" \
    || fail "the copyright file does not name the MIT licence"
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in libc6 libstdc++6; do
    grep -qw "$package" <<<"$depends" || fail "the package does not depend on $package: $depends"
  done
  if grep -q texlive <<<"$depends"; then
    fail "the package depends on TeX Live; it should only recommend it"
  fi
  recommends=$(dpkg-deb -f "$deb" Recommends)
  wanted=$(paste -sd, script/tex-packages | sed 's/,/, /g')
  [ "$recommends" = "$wanted" ] || fail "the package recommends $recommends, not $wanted"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the description is not extended"
  report=$(lintian --allow-root "$deb" 2>&1) || true
  if grep -E '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
  ;;
linux)
  tar -C "$scratch" -xzf "$(artefact linux 'booklet-*-linux-x86_64.tar.gz')"
  top=$(unpacked)
  [ -f "$top/share/man/man1/booklet.1" ] || fail "the archive has no share/man/man1/booklet.1"
  linked_statically "$top/bin/booklet" || fail "bin/booklet needs a dynamic loader"
  writes_the_booklet "$top/bin/booklet"
  ;;
linux-aarch64)
  need qemu-aarch64-static
  tar -C "$scratch" -xzf "$(artefact linux-aarch64 'booklet-*-linux-aarch64.tar.gz')"
  top=$(unpacked)
  [ -f "$top/share/man/man1/booklet.1" ] || fail "the archive has no share/man/man1/booklet.1"
  readelf -h "$top/bin/booklet" | grep -q 'Machine: *AArch64' || fail "bin/booklet is not for aarch64"
  linked_statically "$top/bin/booklet" || fail "bin/booklet needs a dynamic loader"
  writes_the_booklet qemu-aarch64-static "$top/bin/booklet"
  ;;
windows)
  need x86_64-w64-mingw32-objdump groff unzip
  unzip -q "$(artefact windows 'booklet-*-windows-x86_64.zip')" -d "$scratch"
  top=$(unpacked)
  for file in booklet.exe README.md LICENSE booklet.txt; do
    [ -s "$top/$file" ] || fail "the archive has no $file"
  done
  grep -q '^NAME' "$top/booklet.txt" || fail "booklet.txt is not the man page as text"
  ! grep -q $'\b' "$top/booklet.txt" || fail "booklet.txt has overstriking in it"
  # Self-contained: it imports only what every Windows has.
  dlls=$(x86_64-w64-mingw32-objdump -p "$top/booklet.exe" | sed -n 's/^\tDLL Name: //p' | sort -f)
  [ "$(tr '\n' ' ' <<<"$dlls")" = "KERNEL32.dll msvcrt.dll " ] \
    || fail "booklet.exe needs DLLs beyond the system's: $dlls"
  ;;
*)
  fail "unknown check $what"
  ;;
esac

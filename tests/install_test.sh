#!/usr/bin/env bash
# What a user gets from installing: `install` checks `cmake --install` into a
# fresh prefix and the man page; `deb` checks the package that cpack makes.
# Usage: install_test.sh install|deb BUILD_DIR
set -euo pipefail
what=$1
build=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

case $what in
install)
  cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
  [ -x "$scratch/prefix/bin/booklet" ] || fail "no bin/booklet in the install tree"
  page=$scratch/prefix/share/man/man1/booklet.1
  [ -f "$page" ] || fail "no share/man/man1/booklet.1 in the install tree"
  mkdir "$scratch/run"
  (cd "$scratch/run" && "$scratch/prefix/bin/booklet") || fail "the installed booklet failed"
  [ -s "$scratch/run/yea.tex" ] && [ -s "$scratch/run/contest.sty" ] \
    || fail "the installed booklet wrote no booklet"
  if ! command -v groff >/dev/null; then
    [ -z "${CI:-}" ] || fail "groff is not installed"
    echo "groff is not installed: the man page cannot be rendered"
    exit 77 # skipped
  fi
  warnings=$(groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "the man page renders with warnings: $warnings"
  for section in NAME SYNOPSIS DESCRIPTION WARNING 'EXIT STATUS' FILES NOTES; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fail "the man page has no $section section"
  done
  ;;
deb)
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch" >/dev/null
  debs=("$scratch"/booklet_*.deb)
  [ -f "${debs[0]}" ] || fail "cpack made no booklet_*.deb"
  deb=${debs[0]}
  contents=$(dpkg-deb -c "$deb")
  for file in ./usr/bin/booklet ./usr/share/man/man1/booklet.1; do
    grep -q " $file\$" <<<"$contents" || fail "the package lacks $file: $contents"
  done
  recommends=$(dpkg-deb -f "$deb" Recommends)
  for package in texlive-latex-base texlive-latex-extra texlive-fonts-extra asymptote; do
    grep -qw "$package" <<<"$recommends" || fail "the package does not recommend $package"
  done
  if dpkg-deb -f "$deb" Depends | grep -q texlive; then
    fail "the package depends on TeX Live; it should only recommend it"
  fi
  ;;
*)
  fail "unknown check $what"
  ;;
esac

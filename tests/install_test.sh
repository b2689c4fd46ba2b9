#!/usr/bin/env bash
# What users get from installing and from each release artefact. Run from the
# top of the source tree. The program artefacts are made again with their
# workflow presets, in the clone the release test made its release in (so
# that nothing is written into this tree), and must be the same bytes as
# that release's (release_test.sh).
# Usage: install_test.sh default|core|install|deb|linux|linux-aarch64|windows|source|template|
#        buildinfo BUILD_DIR VERSION
set -euo pipefail
. "$(dirname "$0")/lib.sh"
# shellcheck source=script/lib/packages.sh
. "$(dirname "$0")/../script/lib/packages.sh"
# shellcheck source=script/lib/release.sh
. "$(dirname "$0")/../script/lib/release.sh"
what=$1
build=$2
v=$3
top=$(pwd)
release_dir=$build/release-test/a/build/release
scratch=$(mktemp -d)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
# Runs a booklet (with what starts it, if anything) in a fresh folder; both
# files must be the expected copies.
writes_the_booklet() {
  rm -rf "$scratch/run" && mkdir "$scratch/run"
  (cd "$scratch/run" && "$@") || fail "$* failed"
  for file in yea.tex contest.sty; do
    cmp "$top/tests/expected/$file" "$scratch/run/$file" || fail "$* wrote $file wrong"
  done
}
# The release's own file, which the release test made.
released() { # name
  [ -f "$release_dir/$1" ] || fail "there is no $release_dir/$1: the release test makes it"
  echo "$release_dir/$1"
}
# Makes a release artefact with its workflow preset, as a release is made:
# without the caller's compilers, flags and clock, which a workflow by hand
# takes. Prints its path. Usage: artefact PRESET
artefact() {
  local name
  name=$(release_artefact "$1" "$v")
  local clone=$build/release-test/a
  [ -d "$clone" ] || fail "there is no $clone: the release test makes it"
  (cd "$clone" && env -i PATH="$PATH" HOME="${HOME:-/}" TMPDIR="${TMPDIR:-/tmp}" \
    cmake --workflow --preset "$1" --fresh) \
    >"$scratch/workflow.log" 2>&1 \
    || { cat "$scratch/workflow.log" >&2; fail "cmake --workflow --preset $1 failed"; }
  local made=$clone/build/$1/$name
  [ -f "$made" ] || fail "the $1 workflow made no $name"
  cmp "$made" "$(released "$name")" >&2 \
    || fail "the $1 workflow's $name is not the same bytes as the release's"
  echo "$made"
}
# The one folder an archive unpacked into.
unpacked() { find "$scratch" -mindepth 1 -maxdepth 1 -name 'booklet-*' -type d; }
# The Debian package that installed a file.
package_of() { # path
  local path
  path=$(readlink -f "$1")
  # Debian 12 records some programs under /bin, which /usr/bin merges.
  dpkg-query -S "$path" 2>/dev/null || dpkg-query -S "${path#/usr}" 2>/dev/null \
    || fail "no package installed $path"
}
# grep reads to the end (no -q): a reader that stops early would kill the
# writer with SIGPIPE, which pipefail counts as the pipeline's failure.
linked_statically() { ! readelf -l "$1" | grep 'interpreter' >/dev/null; }

# Every check but the first two takes what the release test made.
case $what in default | core | install) ;; *) need_git_checkout "$top" ;; esac

case $what in
default)
  # A user's build, with GoogleTest installed or not: the program and the man
  # page, and no test program or other build of booklet.
  (cmake -S "$top" -B "$scratch/build" && cmake --build "$scratch/build") >"$scratch/build.log" 2>&1 \
    || { cat "$scratch/build.log" >&2; fail "the default build failed"; }
  made=$(cd "$scratch/build" && find . -path ./CMakeFiles -prune -o -type f -perm -u+x -print)
  [ "$made" = ./booklet ] || fail "the default build made more than booklet: $made"
  [ -f "$scratch/build/booklet.1" ] || fail "the default build made no man page"
  [ ! -e "$scratch/build/tests" ] || fail "the default build configured the tests"
  ;;
core)
  # The contributor's loop: the program and the core tier's tests, and no
  # other build of booklet or test program; every test it registers is core.
  (cmake -S "$top" -B "$scratch/build" -DBUILD_TESTING=ON -DBOOKLET_TEST_TIERS=core \
    && cmake --build "$scratch/build" -j "$(nproc)") >"$scratch/build.log" 2>&1 \
    || { cat "$scratch/build.log" >&2; fail "the core tier's build failed"; }
  made=$(cd "$scratch/build" && find . -path '*/CMakeFiles' -prune -o -type f -perm -u+x -print \
    | sort | tr '\n' ' ')
  [ "$made" = "./booklet ./tests/booklet_tests " ] || fail "the core tier's build made $made"
  all=$(ctest --test-dir "$scratch/build" -N | sed -n 's/^Total Tests: //p')
  core=$(ctest --test-dir "$scratch/build" -N -L '^core$' | sed -n 's/^Total Tests: //p')
  [ "$all" -gt 0 ] && [ "$all" = "$core" ] \
    || fail "the core tier's build registers $all tests, of which $core are labelled core"
  ;;
install)
  cmake --install "$build" --strip --prefix "$scratch/prefix" >/dev/null
  [ -x "$scratch/prefix/bin/booklet" ] || fail "no bin/booklet in the install tree"
  ! readelf -S "$scratch/prefix/bin/booklet" | grep '\.symtab' >/dev/null \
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
  deb=$(artefact deb)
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
  wanted=$(paste -sd, "$top/script/tex-packages" | sed 's/,/, /g')
  [ "$recommends" = "$wanted" ] || fail "the package recommends $recommends, not $wanted"
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ] || fail "the description is not extended"
  # lintian unpacks into TMPDIR, and reads files back under a path whose
  # non-ASCII letters it has encoded twice: it gets a folder of plain name.
  plain=$(mktemp -d /var/tmp/booklet-lintian.XXXXXX)
  report=$(TMPDIR=$plain lintian --allow-root "$deb" 2>&1) || true
  rm -rf "$plain"
  if grep -E '^[EW]: ' <<<"$report"; then fail "lintian reports errors or warnings"; fi
  # Every member is root's whoever builds it: built as an ordinary user, the
  # package is the same bytes. (Made as root, the release cannot show that;
  # made as another user, lintian would have named any member of theirs.)
  if [ "$(id -u)" = 0 ]; then
    need setpriv
    git clone -q "$build/release-test/a" "$scratch/user/tree"
    chown -R 65534:65534 "$scratch/user"
    (cd "$scratch/user/tree" && setpriv --reuid=65534 --regid=65534 --clear-groups \
      env -i PATH="$PATH" HOME="$scratch/user" TMPDIR="$scratch/user" cmake --workflow --preset deb) \
      >"$scratch/user.log" 2>&1 || { cat "$scratch/user.log" >&2; fail "the deb workflow fails as an ordinary user"; }
    cmp "$scratch/user/tree/build/deb/${deb##*/}" "$deb" >&2 \
      || fail "the Debian package built by an ordinary user is not the release's bytes"
  fi
  ;;
linux)
  tar -C "$scratch" -xzf "$(artefact linux)"
  tree=$(unpacked)
  [ -f "$tree/share/man/man1/booklet.1" ] || fail "the archive has no share/man/man1/booklet.1"
  linked_statically "$tree/bin/booklet" || fail "bin/booklet needs a dynamic loader"
  writes_the_booklet "$tree/bin/booklet"
  ;;
linux-aarch64)
  need qemu-aarch64-static
  tar -C "$scratch" -xzf "$(artefact linux-aarch64)"
  tree=$(unpacked)
  [ -f "$tree/share/man/man1/booklet.1" ] || fail "the archive has no share/man/man1/booklet.1"
  readelf -h "$tree/bin/booklet" | grep 'Machine: *AArch64' >/dev/null || fail "bin/booklet is not for aarch64"
  linked_statically "$tree/bin/booklet" || fail "bin/booklet needs a dynamic loader"
  writes_the_booklet qemu-aarch64-static "$tree/bin/booklet"
  ;;
windows)
  need x86_64-w64-mingw32-objdump groff unzip
  unzip -q "$(artefact windows)" -d "$scratch"
  tree=$(unpacked)
  texts="README.txt guide.txt windows.txt LICENSE.txt booklet.txt examples/winter-invitational.tex
    examples/figure.tex examples/latexmkrc"
  for file in booklet.exe $texts; do
    [ -s "$tree/$file" ] || fail "the archive has no $file"
  done
  # Texts for Notepad: every line ends in CR LF, and no link points at a
  # file that the archive does not hold.
  for file in $texts; do
    ! grep -q $'[^\r]$' "$tree/$file" || fail "$file has lines without a Windows line ending"
  done
  for example in winter-invitational.tex figure.tex latexmkrc; do
    cmp -s <(sed 's/$/\r/' "$top/examples/$example") "$tree/examples/$example" \
      || fail "the archive's examples/$example is not the tree's with Windows line endings"
  done
  grep -q $'^# booklet\r$' "$tree/README.txt" || fail "README.txt is not the README"
  grep -q '^# The writer' "$tree/guide.txt" || fail "guide.txt is not the writer's guide"
  grep -q '^# booklet on Windows' "$tree/windows.txt" || fail "windows.txt is not the Windows notes"
  for text in README.txt guide.txt windows.txt; do
    ! grep -q '](' "$tree/$text" || fail "$text links to files it does not hold: $(grep '](' "$tree/$text")"
    # Every file that the text names is in the archive, or the text says
    # where it is; no sentence points at a picture that it cannot show.
    ! grep -wi 'picture' "$tree/$text" || fail "$text speaks of a picture it does not hold"
    names=$(grep -o '[A-Za-z0-9_./-]*\(\.md\|\.txt\|\.tex\|\.png\|latexmkrc\)\( (in the source archive)\)\{0,1\}' \
      "$tree/$text" | sort -u)
    while IFS= read -r name; do
      case $name in
      # What the reader writes or copies: the pair, documents (a Vietnamese,
      # a Russian and a Greek paper among them) and images of their own;
      # and settings.tex, a setting of Asymptote's, not a file.
      *' (in the source archive)' | '' | yea.tex | contest-paper.tex | figure.tex | winter.tex | \
        dethi.tex | olimpiada.tex | diagonismos.tex | photo.png | latexmkrc | settings.tex) ;;
      *) [ -e "$tree/$name" ] || fail "$text names $name, which the archive does not hold" ;;
      esac
    done <<<"$names"
  done
  grep -q '^NAME' "$tree/booklet.txt" || fail "booklet.txt is not the man page as text"
  ! grep -q $'\b' "$tree/booklet.txt" || fail "booklet.txt has overstriking in it"
  # Self-contained: it imports only what every Windows has.
  dlls=$(x86_64-w64-mingw32-objdump -p "$tree/booklet.exe" | sed -n 's/^\tDLL Name: //p' | sort -f)
  [ "$(tr '\n' ' ' <<<"$dlls")" = "KERNEL32.dll msvcrt.dll " ] \
    || fail "booklet.exe needs DLLs beyond the system's: $dlls"
  ;;
source)
  # As a distribution builds it: unpacked into a folder that cannot be
  # written, with no git history anywhere above it, then configured, built
  # and installed into a staging folder out of tree by an ordinary user,
  # with neither CI nor SOURCE_DATE_EPOCH set. The release's commit is dated
  # 2001-01-01, and that is what the man page must say.
  [ "$(id -u)" = 0 ] || skip "building as another user needs root"
  need setpriv
  dir=$scratch
  while [ "$dir" != / ]; do
    dir=$(dirname "$dir")
    [ ! -e "$dir/.git" ] || skip "$dir/.git is above the temporary folder"
  done
  source_archive=$(release_artefact source "$v")
  tar -xzf "$(released "$source_archive")" -C "$scratch"
  chmod -R a-w "$scratch/${source_archive%.tar.gz}"
  trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
  mkdir "$scratch/user"
  chown 65534:65534 "$scratch/user"
  (cd "$scratch/user" && setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -u CI -u SOURCE_DATE_EPOCH HOME="$scratch/user" sh -c \
    'cmake -S "$1" -B build && cmake --build build && cmake --install build --strip --prefix stage' \
    sh "$scratch/${source_archive%.tar.gz}") >"$scratch/build.log" 2>&1 \
    || { cat "$scratch/build.log" >&2; fail "the packager's build failed"; }
  ! grep -q "the time stamps are today's" "$scratch/build.log" || fail "the build found no clock"
  page=$scratch/user/stage/share/man/man1/booklet.1
  [ "$(man_date "$page")" = "$dated_day" ] \
    || fail "the man page is dated $(man_date "$page"), not by the commit ($dated_day)"
  writes_the_booklet "$scratch/user/stage/bin/booklet"
  ;;
template)
  # The pair at the top of the ZIP, as the program writes it, and nothing else.
  zip=$(released "$(release_artefact template "$v")")
  [ "$(unzip -Z1 "$zip" | tr '\n' ' ')" = "yea.tex contest.sty " ] \
    || fail "the template ZIP holds $(unzip -Z1 "$zip" | tr '\n' ' ')"
  for file in yea.tex contest.sty; do
    unzip -p "$zip" "$file" | cmp - "$top/tests/expected/$file" \
      || fail "the template ZIP's $file is not the expected copy"
  done
  ;;
buildinfo)
  info=$(released "$(release_buildinfo "$v")")
  head=$(git -C "$build/release-test/a" rev-parse HEAD)
  grep -qx "Commit: $head" "$info" || fail "the buildinfo does not give the commit $head"
  grep -qx "Source-Date-Epoch: $dated_epoch" "$info" || fail "the buildinfo does not give the clock"
  listed=$(buildinfo_packages Installed-Build-Depends "$info")
  [ -n "$listed" ] || fail "the buildinfo lists no package"
  # What the build used, not what the machine has: this one has TeX Live,
  # wine, GoogleTest, clang and poppler for the tests, which no artefact is
  # made with, and may have a booklet package installed from a build.
  outside=$(grep -E '^(texlive|wine|libgtest|clang|poppler|latexmk|asymptote|lintian|booklet)[^ ]* ' <<<"$listed" || true)
  [ -z "$outside" ] || fail "the buildinfo lists packages that the release does not use: $outside"
  # Each listed package is installed here at that version.
  while read -r package version; do
    [ "$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$package" 2>/dev/null)" = "installed $version" ] \
      || fail "the buildinfo lists $package at $version, which is not what is installed"
  done <<<"$listed"
  # The checksum and size of each artefact, the ones SHA256SUMS lists.
  sums=$(sed -n '/^Checksums-Sha256:/,/^[^ ]/ { /^ /p }' "$info")
  [ "$(awk '{ print $3 }' <<<"$sums")" = "$(awk '{ print $2 }' "$release_dir/SHA256SUMS")" ] \
    || fail "the buildinfo's checksums are not of the artefacts that SHA256SUMS lists: $sums"
  while read -r sum size name; do
    [ "$(sha256sum <"$release_dir/$name" | cut -d' ' -f1) $(stat -c %s "$release_dir/$name")" = "$sum $size" ] \
      || fail "the buildinfo gives $name another checksum or size"
  done <<<"$sums"
  # The day, for an archive of past packages, and no point release, which
  # the packages' own versions tell better.
  day=$(sed -n 's/^Build-Date: //p' "$info")
  date -d "$day" >/dev/null 2>&1 || fail "the buildinfo gives no Build-Date: $day"
  ! grep -q '^Build-Debian-Version:' "$info" || fail "the buildinfo still gives a Build-Debian-Version"
  # Each tool that ran, at the file that ran, from the package named.
  tools=$(sed -n '/^Build-Tools:/,/^[^ ]/ { /^ /p }' "$info")
  for preset in $(release_artefacts "$v" | awk '$1 != "source" && $1 != "template" { print $1 }'); do
    for tool in c++ $release_compiler_programs strip; do
      grep -q "^ $preset $tool /" <<<"$tools" || fail "the buildinfo does not say which $preset $tool ran: $tools"
    done
  done
  for tool in $release_archive_tools; do
    grep -q "^ all $tool /" <<<"$tools" || fail "the buildinfo does not say which $tool ran: $tools"
  done
  while read -r preset tool path package; do
    [ -f "$path" ] || fail "the buildinfo's $preset $tool, $path, is not a file"
    package_of "$path" | grep -qw -- "${package%%:*}" \
      || fail "the buildinfo's $preset $tool, $path, is not from $package"
  done <<<"$tools"
  # Among what it lists, what decides the bytes, by the files this test
  # knows to go into them: the compilers and their C and C++ libraries, the
  # cross ones too, binutils, CMake, the archivers, dpkg-dev, dpkg and
  # groff. Each is in Deciding-Build-Depends at its version here.
  deciding=$(buildinfo_packages Deciding-Build-Depends "$info")
  deciders=""
  for file in "$(command -v g++)" "$(g++ -print-file-name=libc.a)" "$(g++ -print-file-name=libstdc++.a)" \
    "$(command -v aarch64-linux-gnu-g++)" "$(aarch64-linux-gnu-g++ -print-file-name=libc.a)" \
    "$(command -v x86_64-w64-mingw32-g++)" "$(x86_64-w64-mingw32-g++ -print-file-name=libmsvcrt.a)" \
    "$(command -v ld)" "$(command -v aarch64-linux-gnu-ld)" "$(command -v x86_64-w64-mingw32-ld)" \
    "$(command -v cmake)" "$(command -v tar)" "$(command -v gzip)" "$(command -v zip)" \
    "$(command -v dpkg-shlibdeps)" "$(command -v dpkg-deb)" "$(command -v groff)" /usr/include/stdio.h; do
    package=$(package_of "$file" | sed 's/: .*//; s/, .*//')
    deciders="$deciders $package"
    version=$(dpkg-query -W -f='${Version}' "$package")
    grep -qxF "$package $version" <<<"$deciding" \
      || fail "the buildinfo does not count $package, at $version, among the packages that decide the bytes"
  done
  echo "the packages that decide the bytes include:$deciders"
  # And none that only runs a tool.
  outside=$(grep -E '^(libcurl|libssl|libkrb5|libcom-err2|git|perl-base|libpcre2)' <<<"$deciding" || true)
  [ -z "$outside" ] || fail "the buildinfo counts among the packages that decide the bytes some that only run the tools: $outside"
  ;;
*)
  fail "unknown check $what"
  ;;
esac

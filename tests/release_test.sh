#!/usr/bin/env bash
# Makes the release as a user would, in clones of this checkout whose last
# commit is dated 2001-01-01, and checks that anyone can rebuild it bit for
# bit. Run from the top of the source tree.
# Usage: release_test.sh twice|epoch|refused|from-source|compare BUILD_DIR VERSION
#   twice        makes it in two clones that differ in path (the second's holds
#                a space, a non-ASCII letter, "[ ]", "$" and "="), umask, time
#                zone, locale and the archivers' and compilers' variables, and
#                compares every artefact; checks SHA256SUMS and that every
#                member's time is the commit's
#   epoch        makes it with the caller's SOURCE_DATE_EPOCH, and checks that
#                every member's time is that
#   refused      a SOURCE_DATE_EPOCH or a commit time that no artefact can
#                carry, a path that CMake or gzip cannot take, a tracked file
#                that differs from the commit, and c++ leading to clang++
#                stop it before anything is made
#   from-source  makes it again from the first release's source archive,
#                unpacked where there is no git history, under umask 027, and
#                compares, also with script/compare, which must pass
#   compare      script/compare against the first release's checksums and
#                buildinfo: a match, an artefact changed by hand with the
#                package that goes into its bytes named first, and each form
#                of checksum list that sha256sum -c reads, or refuses
#   autocrlf     the scripts run from a clone made with core.autocrlf=true
# The first clone's release, BUILD_DIR/release-test/a/build/release, is what
# the other release checks take and compare their own with.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
# shellcheck source=script/lib/packages.sh
. "$(dirname "$0")/../script/lib/packages.sh"
# shellcheck source=script/lib/release.sh
. "$(dirname "$0")/../script/lib/release.sh"
what=$1
work=$2/release-test
v=$3
# The release's files, by the names it publishes them under.
linux=$(release_artefact linux "$v") deb=$(release_artefact deb "$v")
source_archive=$(release_artefact source "$v") template=$(release_artefact template "$v")
buildinfo=$(release_buildinfo "$v")
top=$(pwd)

need_git_checkout "$top"
script/setup release >/dev/null 2>&1 || skip "script/setup release cannot install what the release needs"
need sha256sum ar zipinfo unzip

# Runs script/release in a tree, with the environment given.
release_in() { # folder, umask, env...
  local dir=$1 mask=$2
  shift 2
  (cd "$dir" && umask "$mask" && env -u SOURCE_DATE_EPOCH "$@" script/release >release.log 2>&1) \
    || { cat "$dir/release.log" >&2; fail "script/release failed in $dir"; }
}

# Makes the release in a dated clone of this checkout.
release() { # folder, umask, env...
  rm -rf "$1"
  mkdir -p "$(dirname "$1")"
  dated_clone "$top" "$1"
  release_in "$@"
}

# Where two archives first differ: the member, its entry, or the container.
# Goes into .deb, .tar.gz and .zip members, and into the archives inside them.
first_difference() { # archive, archive, name to report
  local a=$1 b=$2 name=$3 listing
  case $a in
  *.deb) listing="ar tv" ;;
  *.tar.gz | *.tar.xz | *.tar.zst) listing="tar --full-time --numeric-owner -tvf" ;;
  *.zip) listing="zipinfo -T" ;;
  *) echo "$name"; return ;;
  esac
  local la lb
  la=$(TZ=UTC0 $listing "$a" | sed 's|Archive: .*||')
  lb=$(TZ=UTC0 $listing "$b" | sed 's|Archive: .*||')
  if [ "$la" != "$lb" ]; then
    diff <(echo "$la") <(echo "$lb") | awk -v name="$name" '
      NR == 2 || (/^>/ && !seen++) { print name ": the entry differs: " $0 }'
    return
  fi
  local ua ub
  ua=$(mktemp -d) ub=$(mktemp -d)
  for side in a b; do
    local file dir
    [ $side = a ] && file=$a dir=$ua || file=$b dir=$ub
    case $file in
    *.deb) (cd "$dir" && ar x "$(realpath "$file")") ;;
    *.zip) unzip -q "$file" -d "$dir" ;;
    *) tar -xf "$file" -C "$dir" ;;
    esac
  done
  local member found=""
  while IFS= read -r member; do
    if ! cmp -s "$ua/$member" "$ub/$member"; then
      found=$(first_difference "$ua/$member" "$ub/$member" "$name: $member")
      break
    fi
  done < <(cd "$ua" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
  rm -rf "$ua" "$ub"
  echo "${found:-$name: the same members; the container itself differs (its headers or compression)}"
}

# Every time stamp of every member of every archive in a release folder is
# the epoch (a ZIP's to its two seconds, rounded down).
times_are() { # release folder, epoch
  local dir=$1 epoch=$2 want zip_want scratch archive
  want=$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
  zip_want=$(TZ=UTC0 date -d "@$((epoch - epoch % 2))" '+%Y%m%d.%H%M%S')
  scratch=$(mktemp -d)
  tar_times() { # archive, name
    TZ=UTC0 tar --full-time -tvf "$1" | awk -v want="$want" -v name="$2" '
      $4 " " $5 != want { print name ": " $6 " is dated " $4 " " $5 ", not " want; bad = 1 }
      END { exit bad }'
  }
  for archive in "$dir"/*.tar.gz; do
    tar_times "$archive" "${archive##*/}" || fail "member times"
  done
  for archive in "$dir"/*.zip; do
    TZ=UTC0 zipinfo -T "$archive" | awk -v want="$zip_want" -v name="${archive##*/}" '
      NF == 8 && $1 ~ /^[-d]/ && $7 != want {
        print name ": " $8 " is dated " $7 ", not " want; bad = 1 }
      END { exit bad }' || fail "member times"
  done
  for archive in "$dir"/*.deb; do
    # The ar headers hold the time in seconds, at 16 characters into each.
    local at=8 size header
    size=$(stat -c %s "$archive")
    while [ "$at" -lt "$size" ]; do
      header=$(dd if="$archive" bs=1 skip="$at" count=60 status=none)
      [ "$(echo "${header:16:12}" | tr -d ' ')" = "$epoch" ] \
        || fail "${archive##*/}: member ${header:0:16} is dated ${header:16:12}, not $epoch"
      local length
      length=$(echo "${header:48:10}" | tr -d ' ')
      at=$((at + 60 + length + length % 2))
    done
    (cd "$scratch" && rm -f ./*.tar.* && ar x "$archive")
    for member in "$scratch"/*.tar.*; do
      tar_times "$member" "${archive##*/}: ${member##*/}" || fail "member times"
    done
  done
  rm -rf "$scratch"
}

# Every artefact in release folder A is the same bytes in B; says where each
# that differs first differs.
same_bytes() { # folder a, folder b, artefact names...
  local ra=$1 rb=$2 artefact differ=0
  shift 2
  for artefact; do
    [ -f "$ra/$artefact" ] || fail "$ra has no $artefact"
    [ -f "$rb/$artefact" ] || fail "$rb has no $artefact"
    if ! cmp -s "$ra/$artefact" "$rb/$artefact"; then
      echo "not the same bytes: $(first_difference "$ra/$artefact" "$rb/$artefact" "$artefact")" >&2
      differ=1
    fi
  done
  [ "$differ" = 0 ]
}

case $what in
twice)
  a=$work/a
  b=$work/another/folder/b
  b="$work/another/José [2026] \$x=y/b"
  release "$a" 022 TZ=UTC LC_ALL=C
  # Each variable would change the bytes if the release passed it on: gzip's
  # block boundaries, tar's owners, zip's compression, dpkg-deb's compressor,
  # the package database that gives the Debian package its Depends, the
  # compiler's code; so would a home whose git turns line endings to CRLF in
  # the source archive.
  home=$work/home
  rm -rf "$home" && mkdir -p "$home"
  printf '[core]\n\tautocrlf = true\n' >"$home/.gitconfig"
  release "$b" 077 TZ=Asia/Tokyo LC_ALL=C.UTF-8 GZIP=--rsyncable TAR_OPTIONS=--owner=1234 \
    ZIPOPT=-0 DPKG_DEB_COMPRESSOR_TYPE=xz CXXFLAGS=-O0 LDFLAGS=-Wl,--build-id=sha1 HOME="$home"
  ra=$a/build/release rb=$b/build/release
  [ "$(ls "$ra")" = "$(ls "$rb")" ] || fail "the releases hold different files: $(ls "$ra") against $(ls "$rb")"
  artefacts=$(release_artefacts "$v" | cut -d' ' -f2)
  # shellcheck disable=SC2086 # one word a file
  for artefact in $artefacts $buildinfo SHA256SUMS; do
    [ -f "$ra/$artefact" ] || fail "the release has no $artefact"
  done
  made=()
  for file in "$ra"/*; do
    case $file in *.buildinfo) ;; *) made+=("${file##*/}") ;; esac
  done
  same_bytes "$ra" "$rb" "${made[@]}" || fail "two builds of one commit differ"
  # The buildinfo too, but for the day it was made.
  diff <(grep -v '^Build-Date: ' "$ra/$buildinfo") <(grep -v '^Build-Date: ' "$rb/$buildinfo") >&2 \
    || fail "two builds of one commit have different buildinfos"
  (cd "$ra" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
  # shellcheck disable=SC2086 # one word a file
  [ "$(awk '{ print $2 }' "$ra/SHA256SUMS")" = "$(printf '%s\n' $artefacts | LC_ALL=C sort)" ] \
    || fail "SHA256SUMS does not list the artefacts that script/lib/release.sh names: $(cat "$ra/SHA256SUMS")"
  times_are "$ra" "$dated_epoch"
  # The Debian package from that path by hand. A workflow by hand takes the
  # caller's compilers and flags, so it runs with none, whatever the test's
  # own caller has set; but what would change the package's bytes it leaves
  # behind: tar's and gzip's options, dpkg-deb's compressor, an empty package
  # database (no Depends) or root, and a C compiler for another machine,
  # which dpkg's tools would take the package's architecture from. (Not
  # given to script/release: script/setup, which it runs first with the
  # caller's environment, would install into that database.)
  rm -rf "$work/no-packages" && mkdir -p "$work/no-packages"
  (cd "$b" && env -i PATH="$PATH" HOME="${HOME:-/}" TMPDIR="${TMPDIR:-/tmp}" GZIP=--rsyncable \
    TAR_OPTIONS=--owner=1234 DPKG_DEB_COMPRESSOR_TYPE=xz DPKG_DEB_COMPRESSOR_LEVEL=1 \
    DPKG_ADMINDIR="$work/no-packages" DPKG_ROOT="$work/no-packages" CC=aarch64-linux-gnu-gcc \
    cmake --workflow --preset deb --fresh) >"$work/deb.log" 2>&1 \
    || { cat "$work/deb.log" >&2; fail "the deb workflow failed from $b"; }
  cmp -s "$b/build/deb/$deb" "$rb/$deb" \
    || fail "the deb workflow by hand is not the release's bytes: $(first_difference \
      "$b/build/deb/$deb" "$rb/$deb" "$deb")"
  # Not a folder of the Debian package but 0755, whatever the umask.
  modes=$(dpkg-deb -c "$rb/$deb" | awk '/^d/ && $1 != "drwxr-xr-x"')
  [ -z "$modes" ] || fail "the Debian package has folders that are not 0755: $modes"
  ;;
epoch)
  c=$work/c
  release "$c" 022 SOURCE_DATE_EPOCH=1700000000
  times_are "$c/build/release" 1700000000
  # The man page is dated by the same clock: 1700000000 is 2023-11-14.
  # Read whole before it is searched: grep -q would stop reading at the first
  # match, and tar, killed by SIGPIPE, would fail the pipeline.
  page=$(tar -xOf "$c/build/release/$linux" --wildcards '*/booklet.1')
  grep -q '^\.TH BOOKLET 1 2023-11-14 ' <<<"$page" || fail "the man page is not dated 2023-11-14"
  grep -qx 'Source-Date-Epoch: 1700000000' "$c/build/release/$buildinfo" \
    || fail "the buildinfo does not give the caller's SOURCE_DATE_EPOCH"
  rm -rf "$c"
  ;;
refused)
  # A refused value stops the release before anything is made: no artefact,
  # no build folder.
  c=$work/refused
  release_refused() { # what the message must name, env...
    local named=$1
    shift
    if (cd "$c" && env -u SOURCE_DATE_EPOCH "$@" script/release >release.log 2>&1); then
      fail "script/release with $* did not stop"
    fi
    grep -qF -- "$named" "$c/release.log" || fail "script/release with $* does not name $named: $(cat "$c/release.log")"
    local made
    made=$(cd "$c" && find build -mindepth 1 -maxdepth 1 ! -name setup.log ! -name release.log 2>/dev/null || true)
    [ -z "$made" ] || fail "script/release with $* left $made"
  }
  rm -rf "$c" && dated_clone "$top" "$c"
  # A leading zero, which a shell reads as octal (or cannot read: 08); more
  # than any artefact holds (a ZIP ends in 2107).
  for value in 010 08 9223372036854775807 4354819200; do
    release_refused "SOURCE_DATE_EPOCH is \"$value\"" SOURCE_DATE_EPOCH="$value"
  done
  # A tracked file that differs from the commit, named.
  printf '// changed\n' >>"$c/src/booklet.cpp"
  release_refused 'these tracked files differ from the commit: src/booklet.cpp'
  git -C "$c" checkout -q -- src/booklet.cpp
  # c++ on the search path leading to clang++.
  if command -v clang++ >/dev/null; then
    mkdir -p "$work/clang-first"
    ln -sf "$(command -v clang++)" "$work/clang-first/c++"
    release_refused 'not GCC, which the release is built and recorded with' \
      PATH="$work/clang-first:$PATH"
  fi
  # A commit dated 2200, which no ZIP holds: the commit is named.
  dated_commit "$c" 7258118400 "Dated 2200-01-01"
  release_refused "The last commit, $(git -C "$c" rev-parse HEAD), is dated 7258118400"
  # Paths that CMake cannot take, and one longer than gzip's names allow.
  long=$work/long
  while [ "${#long}" -le 1002 ]; do long=$long/$(printf 'a%.0s' $(seq 200)); done
  for c in "$work/semi;colon/refused" "$work/quote\"d/refused" "$work/back\\slash/refused" \
    "$work/tab$(printf '\t')bed/refused" "$long/refused"; do
    rm -rf "$c" && mkdir -p "$(dirname "$c")" && dated_clone "$top" "$c"
    release_refused 'move the tree or clone it to a path'
    [ "$(grep -c . "$c/release.log")" = 1 ] || fail "the path is refused in more than one line: $(cat "$c/release.log")"
  done
  rm -rf "$work/refused" "$work/semi;colon" "$work/quote\"d" "$work/back\\slash" "$work/tab"*bed "$work/long"
  ;;
compare)
  # Against the first release's published checksums and buildinfo, copied as
  # a rebuilder downloads them.
  ra=$work/a/build/release
  d=$(mktemp -d)
  trap 'rm -rf "$d"' EXIT
  mkdir "$d/published"
  cp "$ra/SHA256SUMS" "$ra/$buildinfo" "$d/published/"
  output=$(script/compare "$d/published" "$ra") || fail "script/compare finds a difference in the release itself: $output"
  for artefact in $(awk '{ print $2 }' "$ra/SHA256SUMS"); do
    grep -qxF "$artefact: matches" <<<"$output" || fail "script/compare does not say that $artefact matches: $output"
  done
  # One artefact changed by hand, and a buildinfo whose gzip, whose files go
  # into the bytes, and whose git, which only runs the tools, are
  # others: gzip is named first, among the packages that decide the bytes.
  cp -r "$ra" "$d/rebuilt"
  printf 'x' >>"$d/rebuilt/$template"
  info=$d/published/$buildinfo
  grep -q '^gzip ' <<<"$(buildinfo_packages Deciding-Build-Depends "$info")" \
    || fail "the buildinfo does not count gzip among the packages that decide the bytes"
  sed -i 's/^ gzip (= [^)]*)/ gzip (= 0.0-booklet-test)/; s/^ git (= [^)]*)/ git (= 0.0-booklet-test)/' "$info"
  if output=$(script/compare "$d/published" "$d/rebuilt"); then
    fail "script/compare passes an artefact changed by hand: $output"
  fi
  grep -qxF "$template: differs" <<<"$output" || fail "script/compare does not name the changed artefact: $output"
  grep -qxF "$linux: matches" <<<"$output" || fail "script/compare does not say what matches: $output"
  deciding=$(sed -n '/whose files go into the bytes, differ here:$/,/^script\/compare:/p' <<<"$output")
  grep -qF "gzip: 0.0-booklet-test in the buildinfo, $(dpkg-query -W -f='${Version}' gzip) here" <<<"$deciding" \
    || fail "script/compare does not name gzip among the packages that decide the bytes: $output"
  ! grep -q 'git' <<<"$deciding" || fail "script/compare counts git among the packages that decide the bytes: $output"
  grep -qF "git: 0.0-booklet-test in the buildinfo" <<<"$(sed -n '/do not go into the bytes, differ here too:$/,$p' <<<"$output")" \
    || fail "script/compare does not name git after them: $output"
  # The published list in each form that sha256sum -c reads: all artefacts
  # match; and lists that it refuses or that leave one out.
  lists() { # name
    case $1 in
    NoFinalLineEnding) printf '%s' "$(cat "$ra/SHA256SUMS")" ;;
    WindowsLineEndings) sed 's/$/\r/' "$ra/SHA256SUMS" ;;
    BinaryMarks) sed 's/  / */' "$ra/SHA256SUMS" ;;
    Empty) ;;
    NotAList) echo "these are the checksums" ;;
    OneLeftOut) sed '1d' "$ra/SHA256SUMS" ;;
    esac
  }
  cp "$ra/$buildinfo" "$d/published/"
  mkdir "$d/downloads" # where sha256sum -c reads the same list
  cp "$ra"/* "$d/downloads/"
  for form in NoFinalLineEnding WindowsLineEndings BinaryMarks Empty NotAList OneLeftOut; do
    lists "$form" >"$d/published/SHA256SUMS"
    status=0
    output=$(script/compare "$d/published" "$ra" 2>&1) || status=$?
    cp "$d/published/SHA256SUMS" "$d/downloads/SHA256SUMS"
    (cd "$d/downloads" && sha256sum -c --quiet SHA256SUMS >/dev/null 2>&1) && sums=ok || sums=refused
    case $form in
    Empty | NotAList)
      [ "$sums" = refused ] || fail "sha256sum -c reads the $form list: the case shows nothing"
      [ "$status" = 2 ] || fail "script/compare reads the $form list (status $status): $output" ;;
    OneLeftOut)
      [ "$status" = 1 ] || fail "script/compare passes a list that leaves out an artefact: $output"
      grep -qxF "$(head -n 1 "$ra/SHA256SUMS" | cut -c67-): rebuilt, but not in the published SHA256SUMS" <<<"$output" \
        || fail "script/compare does not name the artefact the list leaves out: $output" ;;
    *)
      [ "$sums" = ok ] || fail "sha256sum -c refuses the $form list: the case shows nothing"
      [ "$status" = 0 ] || fail "script/compare does not read the $form list as sha256sum -c does: $output"
      [ "$(grep -c ': matches$' <<<"$output")" = "$(grep -c . "$ra/SHA256SUMS")" ] \
        || fail "script/compare does not check every artefact of the $form list: $output" ;;
    esac
  done
  ;;
from-source)
  # The release's source archive, unpacked where there is no git history,
  # makes the same artefacts; it says that it makes no source archive.
  ra=$work/a/build/release
  d=$(mktemp -d)
  trap 'rm -rf "$d"' EXIT
  tar -xzf "$ra/$source_archive" -C "$d"
  release_in "$d/${source_archive%.tar.gz}" 027
  grep -q 'no git history here, so no source archive' "$d/${source_archive%.tar.gz}/release.log" \
    || fail "script/release does not say why it makes no source archive"
  rd=$d/${source_archive%.tar.gz}/build/release
  [ ! -e "$rd/$source_archive" ] || fail "a source archive was made without a git history"
  # shellcheck disable=SC2046 # one word a file
  same_bytes "$ra" "$rd" $(release_artefacts "$v" | awk '$1 != "source" { print $2 }') \
    || fail "the source archive does not rebuild the clone's artefacts"
  # The same buildinfo, but for the source archive's checksum, which only the
  # clone has, and the day.
  diff <(grep -v -F -e " $source_archive" -e 'Build-Date: ' "$ra/$buildinfo") \
    <(grep -v '^Build-Date: ' "$rd/$buildinfo") >&2 \
    || fail "the source archive's buildinfo differs from the clone's"
  # As a rebuilder compares, against what was published: every artefact it
  # could make matches, and the source archive is said not to be rebuilt.
  mkdir "$d/published"
  cp "$ra/SHA256SUMS" "$ra/$buildinfo" "$d/published/"
  output=$("$d/${source_archive%.tar.gz}/script/compare" "$d/published") \
    || fail "script/compare fails the rebuild from the source archive: $output"
  grep -qxF "$source_archive: not rebuilt: only a clone makes it, and a rebuild from it starts from the published file, which sha256sum -c checks" <<<"$output" \
    || fail "script/compare does not say why the source archive is not rebuilt: $output"
  ;;
autocrlf)
  # git on Windows checks text files out with CRLF by default; a clone made
  # so, then used from WSL or a container, must still run every script.
  d=$(mktemp -d)
  trap 'rm -rf "$d"' EXIT
  git -c core.autocrlf=true clone -q "$top" "$d/clone"
  crlf=$(cd "$d/clone" && grep -rlI $'\r$' script .ci cmake tests/*.sh CMakeLists.txt CMakePresets.json || true)
  [ -z "$crlf" ] || fail "a clone made with core.autocrlf=true has CRLF in: $crlf"
  # Each script, and each library that the scripts source.
  for script in "$d/clone"/script/* "$d/clone"/script/lib/*.sh; do
    case $script in */script/lib/*.sh) ;; *) [ -f "$script" ] && [ -x "$script" ] || continue ;; esac
    sh -n "$script" || fail "${script##*/} does not parse in a clone made with core.autocrlf=true"
  done
  output=$(sh "$d/clone/script/setup" --list build) || fail "script/setup --list fails there: $output"
  [ "$output" = "g++ cmake make" ] || fail "script/setup --list says $output there"
  ;;
*)
  fail "unknown check $what"
  ;;
esac

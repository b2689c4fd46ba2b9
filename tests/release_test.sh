#!/usr/bin/env bash
# Makes the release as a user would, in clones of this checkout whose last
# commit is dated 2001-01-01, and checks that anyone can rebuild it bit for
# bit. Run from the top of the source tree.
# Usage: release_test.sh twice|epoch|from-source BUILD_DIR VERSION
#   twice        makes it in two clones that differ in path, umask, time zone
#                and locale, and compares every artefact; checks SHA256SUMS
#                and that every member's time is the commit's
#   epoch        makes it with the caller's SOURCE_DATE_EPOCH, and checks that
#                every member's time is that
#   from-source  makes it again from the first release's source archive,
#                unpacked where there is no git history, and compares
# The first clone's release, BUILD_DIR/release-test/a/build/release, is what
# the other release checks take and compare their own with.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
what=$1
work=$2/release-test
v=$3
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
    diff <(echo "$la") <(echo "$lb") | sed -n '2p;/^>/{p;q}' | sed "s|^|$name: the entry differs: |"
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
  release "$a" 022 TZ=UTC LC_ALL=C
  release "$b" 002 TZ=Asia/Tokyo LC_ALL=C.UTF-8
  ra=$a/build/release rb=$b/build/release
  [ "$(ls "$ra")" = "$(ls "$rb")" ] || fail "the releases hold different files: $(ls "$ra") against $(ls "$rb")"
  artefacts="booklet-$v-linux-x86_64.tar.gz booklet-$v-linux-aarch64.tar.gz
    booklet-$v-windows-x86_64.zip booklet_${v}_amd64.deb booklet-$v.tar.gz
    booklet-$v-template.zip booklet-$v.buildinfo"
  # shellcheck disable=SC2086 # one word a file
  for artefact in $artefacts SHA256SUMS; do
    [ -f "$ra/$artefact" ] || fail "the release has no $artefact"
  done
  # shellcheck disable=SC2046 # one word a file
  same_bytes "$ra" "$rb" $(ls "$ra") || fail "two builds of one commit differ"
  (cd "$ra" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
  # shellcheck disable=SC2086 # one word a file
  [ "$(awk '{ print $2 }' "$ra/SHA256SUMS")" = "$(printf '%s\n' $artefacts | LC_ALL=C sort)" ] \
    || fail "SHA256SUMS does not list the seven artefacts: $(cat "$ra/SHA256SUMS")"
  times_are "$ra" "$dated_epoch"
  ;;
epoch)
  c=$work/c
  release "$c" 022 SOURCE_DATE_EPOCH=1700000000
  times_are "$c/build/release" 1700000000
  # The man page is dated by the same clock: 1700000000 is 2023-11-14.
  tar -xOf "$c"/build/release/booklet-*-linux-x86_64.tar.gz --wildcards '*/booklet.1' \
    | grep -q '^\.TH BOOKLET 1 2023-11-14 ' || fail "the man page is not dated 2023-11-14"
  grep -qx 'Source-Date-Epoch: 1700000000' "$c"/build/release/*.buildinfo \
    || fail "the buildinfo does not give the caller's SOURCE_DATE_EPOCH"
  rm -rf "$c"
  ;;
from-source)
  # The release's source archive, unpacked where there is no git history,
  # makes the same artefacts; it says that it makes no source archive.
  ra=$work/a/build/release
  d=$(mktemp -d)
  trap 'rm -rf "$d"' EXIT
  tar -xzf "$ra"/booklet-$v.tar.gz -C "$d"
  release_in "$d/booklet-$v" 022
  grep -q 'no git history here, so no source archive' "$d/booklet-$v/release.log" \
    || fail "script/release does not say why it makes no source archive"
  rd=$d/booklet-$v/build/release
  [ ! -e "$rd/booklet-$v.tar.gz" ] || fail "a source archive was made without a git history"
  same_bytes "$ra" "$rd" booklet-$v-linux-x86_64.tar.gz booklet-$v-linux-aarch64.tar.gz \
    booklet-$v-windows-x86_64.zip booklet_${v}_amd64.deb booklet-$v-template.zip \
    booklet-$v.buildinfo || fail "the source archive does not rebuild the clone's artefacts"
  ;;
*)
  fail "unknown check $what"
  ;;
esac

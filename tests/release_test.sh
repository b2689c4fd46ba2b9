#!/usr/bin/env bash
# Makes the release as a user would, from copies of this tree, and checks
# that anyone can rebuild it bit for bit. Run from the top of the source tree.
# Usage: release_test.sh twice|epoch BUILD_DIR
#   twice  makes it in two folders that differ in path, umask, time zone and
#          locale, and compares every artefact; checks SHA256SUMS and that
#          every member's time is the last commit's
#   epoch  makes it with the caller's SOURCE_DATE_EPOCH, and checks that every
#          member's time is that
# The first folder's release, BUILD_DIR/release-test/a/build/release, is
# what the artefact checks compare their own workflows' with.
set -euo pipefail
what=$1
work=$2/release-test
fail() { echo "FAILED: $*" >&2; exit 1; }

# Skips where what the release needs is missing; in CI, where it is
# installed on purpose, fails instead.
missing() {
  [ -z "${CI:-}" ] || fail "$1"
  echo "$1"
  exit 77
}
script/setup release >/dev/null 2>&1 || missing "script/setup release cannot install what the release needs"
for tool in git sha256sum ar zipinfo unzip; do
  command -v "$tool" >/dev/null || missing "$tool is not installed"
done

# A copy of this tree as a clone has it: the files git sees, and the history
# that dates the release.
copy() {
  rm -rf "$1" && mkdir -p "$1"
  git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$1"
  cp -a .git "$1/"
}

# Runs script/release in a copy, with the environment given.
release() { # folder, umask, env...
  local dir=$1 mask=$2
  shift 2
  copy "$dir"
  (cd "$dir" && umask "$mask" && env "$@" script/release >release.log 2>&1) \
    || { cat "$dir/release.log" >&2; fail "script/release failed in $dir"; }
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

case $what in
twice)
  a=$work/a
  b=$work/another/folder/b
  release "$a" 022 TZ=UTC LC_ALL=C
  release "$b" 002 TZ=Asia/Tokyo LC_ALL=C.UTF-8
  ra=$a/build/release rb=$b/build/release
  [ "$(ls "$ra")" = "$(ls "$rb")" ] || fail "the releases hold different files: $(ls "$ra") against $(ls "$rb")"
  for artefact in booklet-*-linux-x86_64.tar.gz booklet-*-linux-aarch64.tar.gz \
    booklet-*-windows-x86_64.zip booklet_*_amd64.deb SHA256SUMS; do
    compgen -G "$ra/$artefact" >/dev/null || fail "the release has no $artefact"
  done
  differ=0
  for path in "$ra"/*; do
    artefact=${path##*/}
    if ! cmp -s "$ra/$artefact" "$rb/$artefact"; then
      echo "not the same bytes: $(first_difference "$ra/$artefact" "$rb/$artefact" "$artefact")" >&2
      differ=1
    fi
  done
  [ "$differ" = 0 ] || fail "two builds of one commit differ"
  (cd "$ra" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS fails"
  [ "$(wc -l <"$ra/SHA256SUMS")" = 4 ] || fail "SHA256SUMS does not list the four artefacts"
  times_are "$ra" "$(git log -1 --format=%ct)"
  ;;
epoch)
  c=$work/c
  release "$c" 022 SOURCE_DATE_EPOCH=1700000000
  times_are "$c/build/release" 1700000000
  # The man page is dated by the same clock: 1700000000 is 2023-11-14.
  tar -xOf "$c"/build/release/booklet-*-linux-x86_64.tar.gz --wildcards '*/booklet.1' \
    | grep -q '^\.TH BOOKLET 1 2023-11-14 ' || fail "the man page is not dated 2023-11-14"
  rm -rf "$c"
  ;;
*)
  fail "unknown check $what"
  ;;
esac

# What the shell tests share; each sources it.

# The test fails, saying why.
fail() { echo "FAILED: $*" >&2; exit 1; }

# The test is skipped, saying why: CTest counts status 77 as a skip. In CI,
# where every tool is installed on purpose, it fails instead. CI counts as
# set when it is set and not empty, as in the C++ tests (tests/run.hpp).
skip() {
  [ -z "${CI:-}" ] || fail "$1"
  echo "$1"
  exit 77
}

# Skips the test unless every tool named is installed.
need() {
  for tool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
}

# The tests that make a release or configure a copy need this tree's git
# history; a tree exported without it (a source archive) skips them.
need_git_checkout() { # top of the tree
  need git
  [ -e "$1/.git" ] || skip "this is not a git checkout: it is made from one"
}

# A clone of the checkout's last commit with one more commit on top, empty and
# dated 2001-01-01 00:00:00 UTC, so that a date taken from the commit cannot
# pass for today's by chance. Every such clone has the same commit: its hash
# depends only on the last one.
dated_epoch=978307200 dated_day=2001-01-01
dated_clone() { # checkout, new folder
  git -c safe.directory="$1" clone -q "$1" "$2"
  dated_commit "$2" "$dated_epoch" "The tests' release, dated $dated_day"
}

# An empty commit on top of a repository's, dated by the epoch given (UTC).
dated_commit() { # repository, seconds since 1970-01-01 UTC, message
  GIT_AUTHOR_DATE="@$2 +0000" GIT_COMMITTER_DATE="@$2 +0000" \
    git -C "$1" -c user.name="booklet tests" -c user.email=booklet@example.org \
    -c commit.gpgsign=false commit -q --allow-empty --no-verify -m "$3"
}

# The date on the first line of a man page.
man_date() { sed -n 's/^\.TH BOOKLET 1 \([^ ]*\) .*/\1/p' "$1"; }

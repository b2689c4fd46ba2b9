# shellcheck shell=sh disable=SC2034 # the lists are read by the scripts that source this
# What this project installs, in one place: the purposes script/setup
# installs for, each with its packages and the words that announce it; the
# purposes each tier of the tests needs; and the lines of README.md and the
# guide that install TeX's engines, a writer's tools and each script's
# language packages. Sourced, from the top of the tree, by script/setup,
# script/test and script/sizes, so that a purpose, a tier or a language is
# added here alone. Written for any POSIX shell, as script/setup is.
#
# Recommended packages are never installed: TeX Live would pull in more than a
# gigabyte that nothing here uses. What typesetting the booklet needs is in
# script/tex-packages, which the Debian package recommends and the man page
# names; the README's TeX line installs it.

# The README's line for XeLaTeX and LuaLaTeX, beside the TeX line.
engines="texlive-xetex texlive-luatex"
# The README's line for the writer's tools: latexmk, which every command of
# the guide runs, and pdffonts and pdftotext, its checks of a typeset paper.
writer_tools="latexmk poppler-utils"
# The guide's sections for writers in other scripts, each with what its line
# installs beside the TeX and engines lines (script/sizes measures each under
# its name): Cyrillic, Greek, Chinese, Japanese, Korean, and Persian or Arabic.
languages="cyrillic greek chinese japanese korean arabic"
language_cyrillic="texlive-lang-cyrillic"
language_greek="texlive-lang-greek"
language_chinese="texlive-lang-chinese"
language_japanese="texlive-lang-japanese"
language_korean="texlive-lang-korean"
language_arabic="texlive-lang-arabic fonts-freefarsi"

# Whether a word is one of a list's, whole.
listed() { # word, list
  for listed_word in $2; do
    [ "$listed_word" != "$1" ] || return 0
  done
  return 1
}

# The packages of one of those languages; nothing for another word.
language_packages() { # language
  if listed "$1" "$languages"; then eval "echo \"\$language_$1\""; fi
}

# The purposes, in the order script/setup names them. Each has its packages
# (purpose_NAME) and what follows "installing N packages" where script/setup
# installs them (purpose_NAME_for).
purposes="build core cross fuse tex wine test windows deb arm release bench"
# A C++20 compiler, CMake and make: enough to build and run booklet.
purpose_build="g++ cmake make"
purpose_build_for="for building"
# What the core tier of the tests needs beyond that: GoogleTest and strace
# (script/test core).
purpose_core="libgtest-dev strace"
purpose_core_for="for the core tests"
# The cross compiler, groff and zip, for the Windows archive.
purpose_windows="g++-mingw-w64-x86-64 groff-base zip"
purpose_windows_for="for the Windows build"
# What makes and checks the Debian package: dpkg-dev's dpkg-shlibdeps and
# dpkg-gencontrol, which give it its Depends and control file, and lintian.
purpose_deb="dpkg-dev lintian"
purpose_deb_for="for the Debian package"
# The aarch64 cross compiler, and qemu-user to run what it builds.
purpose_arm="g++-aarch64-linux-gnu qemu-user-static"
purpose_arm_for="for the aarch64 build"
# All that script/release needs: windows, deb, arm, and git, whose last
# commit dates the release.
purpose_release="$purpose_windows $purpose_deb $purpose_arm git"
purpose_release_for="for the release"
# What bench/run measures with.
purpose_bench="gcc hyperfine valgrind strace"
purpose_bench_for="for the benchmark"
# The TeX engines, Asymptote, latexmk and the PDF tools that typeset the
# booklet (the tex tier, and the docs and windows tiers' rows that typeset),
# and the language packages of the guide's sections for writers in other
# scripts.
purpose_tex="$(cat script/tex-packages) $engines $writer_tools"
for language in $languages; do
  purpose_tex="$purpose_tex $(language_packages "$language")"
done
unset language
purpose_tex_for="for typesetting"
# What the cross tier adds: clang with libc++, and arm.
purpose_cross="clang libc++-dev libc++abi-dev $purpose_arm"
purpose_cross_for="for the cross tests"
# What the fuse tier adds: bindfs.
purpose_fuse="bindfs"
purpose_fuse_for="for the FUSE tests"
# Wine, which runs the Windows build in the windows tier (with windows, for
# that build, and tex).
purpose_wine="wine wine64"
purpose_wine_for="for running the Windows build"
# All of the above that the tests use, GoogleTest, clang with libc++, and the
# TeX engines, Asymptote and PDF tools that typeset the booklet.
purpose_test="$purpose_core groff-base clang libc++-dev libc++abi-dev $purpose_tex \
$purpose_release $purpose_wine unzip $purpose_fuse"
purpose_test_for="for the tests"

# The packages of a purpose, and what announces it; nothing for an unknown
# purpose.
purpose_packages() { # purpose
  if listed "$1" "$purposes"; then eval "echo \"\$purpose_$1\""; fi
}
purpose_for() { # purpose
  if listed "$1" "$purposes"; then eval "echo \"\$purpose_$1_for\""; fi
}

# What each tier of the tests (tests/CMakeLists.txt lists them) needs beyond
# building, as purposes; nothing for a tier not listed here.
tier_purposes() { # tier
  case $1 in
  core) echo core ;;
  cross) echo core cross ;;
  fuse) echo core fuse ;;
  windows) echo core windows wine tex ;;
  tex) echo core tex ;;
  docs) echo core tex deb ;;
  release) echo core release ;;
  esac
}

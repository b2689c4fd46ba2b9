# shellcheck shell=sh disable=SC2034 # the lists are read by the scripts that source this
# What a release is made of, in one place: the artefacts it publishes and the
# tools that it records in its buildinfo. Sourced by script/release and by the
# tests that check what it made. Written for any POSIX shell, as script/setup
# is.

# The artefacts of a release of that version, one line "MAKER NAME" each, in
# the order they are made: each program artefact with the workflow preset
# that makes it, then the source archive and the template ZIP, which
# script/release makes itself.
release_artefacts() { # version
  printf '%s\n' "linux booklet-$1-linux-x86_64.tar.gz" "linux-aarch64 booklet-$1-linux-aarch64.tar.gz" \
    "windows booklet-$1-windows-x86_64.zip" "deb booklet_$1_amd64.deb" \
    "source booklet-$1.tar.gz" "template booklet-$1-template.zip"
}

# The name of one of them, by its maker.
release_artefact() { # maker, version
  release_artefacts "$2" | sed -n "s/^$1 //p"
}

# The release's buildinfo, which is not an artefact: it differs from builder
# to builder, and carries the artefacts' checksums itself.
release_buildinfo() { # version
  echo "booklet-$1.buildinfo"
}

# The programs that each preset's compiler runs (as -print-prog-name finds
# them), which the buildinfo's Build-Tools names for each preset beside the
# compiler itself, "c++", and the preset's "strip".
release_compiler_programs="cc1plus collect2 as ld"
# The programs that write the archives and the Debian package, which it names
# for all of them ("all").
release_archive_tools="cmake tar gzip zip groff dpkg-shlibdeps objdump dpkg-gencontrol dpkg-deb"
# Every other program that the release runs, whose packages the buildinfo
# records with what they need.
release_other_tools="sh sed sort tar gzip zip find chmod touch cp sha256sum git cmake make g++ ld strip
  objcopy readelf aarch64-linux-gnu-g++ aarch64-linux-gnu-strip x86_64-w64-mingw32-g++
  x86_64-w64-mingw32-strip groff dpkg dpkg-shlibdeps dpkg-gencontrol dpkg-deb"

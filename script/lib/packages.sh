# shellcheck shell=sh
# What the scripts ask of Debian's package tools, each in one place: the
# installed packages that some others need, with all those need; the packages
# of one field of a buildinfo; and apt's plan for an install. Sourced by
# script/setup, script/release, script/sizes, script/compare and
# script/rebuild-tools, and by the tests that read what those write. Written
# for any POSIX shell, as script/setup is.

# The installed packages that the names given are, with everything they need
# (Pre-Depends and Depends), as installed: one line "PACKAGE VERSION" each,
# sorted, PACKAGE as dpkg names it (with its architecture where several may
# be installed). A virtual name is its installed providers, and of
# alternatives the first one installed counts. With 0 as the second argument,
# the names alone, without what they need.
installed_closure() { # names, 1 to take what they need too or 0 for the names alone
  dpkg-query -W -f='${db:Status-Status}\t${binary:Package}\t${Package}\t${Architecture}\t${Version}\t${Provides}\t${Pre-Depends}, ${Depends}\n' \
  | awk -F '\t' -v roots="$1" -v arch="$(dpkg --print-architecture)" -v follow="${2:-1}" '
    $1 != "installed" { next }
    {
      n++; line[n] = $2 " " $5; needs[n] = $7
      entries[$2] = entries[$2] " " n
      if ($2 != $3 && ($4 == arch || $4 == "all")) entries[$3] = entries[$3] " " n
      count = split($6, provided, ", ")
      for (i = 1; i <= count; i++) {
        name = provided[i]; sub(/ .*/, "", name)
        if (name != "") providers[name] = providers[name] " " n
      }
    }
    function resolve(dependency) {
      sub(/^ +/, "", dependency); sub(/[ (].*/, "", dependency); sub(/:(any|native)$/, "", dependency)
      if (dependency in entries) return entries[dependency]
      if (dependency in providers) return providers[dependency]
      return ""
    }
    function take(list,    count, i, k) {
      count = split(list, k, " ")
      for (i = 1; i <= count; i++) if (!(k[i] in taken)) { taken[k[i]] = 1; queue[++last] = k[i] }
    }
    END {
      count = split(roots, root, " ")
      for (i = 1; i <= count; i++) take(resolve(root[i]))
      for (next_one = 1; follow && next_one <= last; next_one++) {
        groups = split(needs[queue[next_one]], group, ", ")
        for (g = 1; g <= groups; g++) {
          choices = split(group[g], choice, " [|] ")
          for (c = 1; c <= choices; c++) {
            found = resolve(choice[c])
            if (found != "") { take(found); break }
          }
        }
      }
      for (k in taken) print line[k]
    }' | LC_ALL=C sort
}

# The packages that a field of a buildinfo lists, as lines " PACKAGE (=
# VERSION)," (the last without the comma): one line "PACKAGE VERSION" each.
buildinfo_packages() { # field, buildinfo
  sed -n "/^$1:\$/,/^[^ ]/p" "$2" | sed -n 's/^ \([^ ]*\) (= \([^)]*\)),\{0,1\}$/\1 \2/p'
}

# apt's plan for an install, from what apt-get install says before it asks
# (LC_ALL=C), on standard input: "MEGABYTES PACKAGES", the disk space it will use in megabytes,
# rounded, and the number of packages it newly installs; nothing where it
# made no plan.
apt_plan() {
  sed -n 's/^After this operation, \([0-9.,]*\) \([kMG]\)B .*/\1 \2/p; s/.* \([0-9][0-9]*\) newly installed.*/packages \1/p' \
    | tr -d , | awk '
      $1 == "packages" { packages = $2; next }
      { megabytes = sprintf("%d", $1 * ($2 == "G" ? 1000 : $2 == "k" ? 0.001 : 1) + 0.5) }
      END { if (megabytes != "" && packages != "") print megabytes, packages }'
}

// Runs script/setup with dash, the smallest POSIX shell here, on the paths a
// user meets first: nothing to do, a mistyped purpose, a system that is not
// Debian, a user without root who lacks something, and a shell whose CDPATH
// could send it elsewhere. It runs as an ordinary user, from a copy of the
// script in a folder of its own, started as script/setup from that folder.

#include "run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What dpkg-query answers in place of this machine's: -W -f=FORMAT PACKAGE.
char const nothing_installed[] = "#!/bin/sh\nexit 1\n";
// Every package on hold at its version, with each status field as dpkg gives it.
char const all_held[]
    = "#!/bin/sh\nprintf '%s' \"${2#-f=}\" | sed 's/${Status}/hold ok installed/g; "
      "s/${db:Status-Status}/installed/g; s/${db:Status-Abbrev}/hi /g'\n";

// What apt-cache answers where one package that the release's tools need is
// installed at a version that no package list offers any more.
char const one_stale[] = "#!/bin/sh\ncase $1 in\ndepends) echo linux-libc-dev ;;\n"
                         "policy) printf '%s\\n' 'linux-libc-dev:' '  Installed: 6.1.1-1' "
                         "'  Candidate: 6.1.2-1' '  Version table:' '     6.1.2-1 500' "
                         "'        500 http://deb.debian.org/debian bookworm/main amd64 Packages' "
                         "' *** 6.1.1-1 100' '        100 /var/lib/dpkg/status' ;;\nesac\n";

// Whether sudo is to be found: as on this machine, or made so by the test.
enum class Sudo { AsHere, Present, Absent };

struct Row {
    char const* name;
    std::vector<std::string> args;
    char const* os_release; // the system's identity, or nullptr for this machine's
    char const* dpkg_query; // a stand-in for dpkg-query, or nullptr for this machine's
    int status;
    char const* err; // what standard error starts with; the whole of it is one line
    char const* cdpath = nullptr; // a folder under the copy's, "." for the copy's own
    Sudo sudo = Sudo::AsHere;
    char const* apt_cache = nullptr; // a stand-in for apt-cache, or nullptr for this machine's
};

// The tools the script runs before it installs anything, where no other
// program may be found.
char const* const tools[] = { "dash", "dirname", "sed", "tr", "grep", "cat", "id", "apt-get" };

class SetupScript : public testing::TestWithParam<Row> { };

TEST_P(SetupScript, UnderDash)
{
    Row const& row = GetParam();
    NEED_TOOLS("dash");
    bool const root = geteuid() == 0;
    if (root)
        NEED_TOOLS("setpriv");
    Scratch scratch;
    fs::permissions(scratch.dir,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(scratch.dir / "script/lib");
    fs::create_directories(scratch.dir / "bin");
    // Readable by the user it runs as, whatever the umask the checkout was made under.
    for (char const* file : { "setup", "tex-packages", "lib/packages.sh", "lib/purposes.sh" }) {
        fs::copy_file(fs::path(SOURCE_DIR) / "script" / file, scratch.dir / "script" / file);
        fs::permissions(scratch.dir / "script" / file,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                | fs::perms::others_read);
    }
    for (char const* folder : { "script", "script/lib" })
        fs::permissions(scratch.dir / folder,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(scratch.dir / "bin",
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);

    std::vector<std::string> argv { "env" };
    if (row.cdpath != nullptr) {
        // A folder of that name holds a script/ of its own, where cd would go.
        fs::create_directories(scratch.dir / row.cdpath / "script");
        argv.push_back("CDPATH=" + (scratch.dir / row.cdpath).lexically_normal().string());
    }
    if (row.os_release != nullptr) {
        write_file(scratch.dir / "os-release", row.os_release);
        fs::permissions(scratch.dir / "os-release",
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                | fs::perms::others_read);
        argv.push_back("SETUP_OS_RELEASE=" + (scratch.dir / "os-release").string());
    }
    auto stand_in = [&](char const* name, char const* script) {
        write_file(scratch.dir / "bin" / name, script);
        fs::permissions(scratch.dir / "bin" / name, fs::perms::all);
    };
    if (row.dpkg_query != nullptr)
        stand_in("dpkg-query", row.dpkg_query);
    if (row.apt_cache != nullptr)
        stand_in("apt-cache", row.apt_cache);
    if (row.sudo == Sudo::Present)
        stand_in("sudo", "#!/bin/sh\nexit 1\n");
    if (row.sudo == Sudo::Absent) {
        // Only the tools the script needs, so that no sudo is on the path.
        NEED_TOOLS("dash", "apt-get");
        for (char const* tool : tools)
            if (!fs::exists(scratch.dir / "bin" / tool)) {
                std::string const found = path_of(tool);
                ASSERT_FALSE(found.empty()) << tool << " is not on the search path";
                fs::create_symlink(found, scratch.dir / "bin" / tool);
            }
        argv.push_back("PATH=" + (scratch.dir / "bin").string());
    } else if (row.dpkg_query != nullptr || row.apt_cache != nullptr || row.sudo == Sudo::Present) {
        argv.push_back("PATH=" + (scratch.dir / "bin").string() + ":" + std::getenv("PATH"));
    }
    argv.insert(argv.end(), { "dash", "script/setup" });
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    if (root)
        argv.insert(
            argv.begin(), { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" });
    Outcome const result = run(scratch.dir, argv);

    EXPECT_EQ(result.status, row.status) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, std::string(row.err).size()), row.err);
    if (!result.err.empty()) {
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "not one line: " << result.err;
    }
    bool const decoy = row.cdpath != nullptr && std::string(row.cdpath) != ".";
    EXPECT_EQ(list_files(scratch.dir),
        std::string("bin\n") + (decoy ? row.cdpath + std::string("\n") : "")
            + (row.os_release != nullptr ? "os-release\n" : "") + "script\n")
        << "it wrote something";
}

INSTANTIATE_TEST_SUITE_P(Setup, SetupScript,
    testing::Values(
        // Every tool is installed in CI, so nothing is missing there.
        Row { "NothingMissingIsSilent", {}, nullptr, nullptr, 0, "" },
        // What script/test core installs: once there, an ordinary user's
        // loop needs no root.
        Row { "NothingMissingForTheCoreTestsIsSilent", { "core" }, nullptr, nullptr, 0, "" },
        Row { "UnknownPurposeIsNamed", { "frobnicate" }, nullptr, nullptr, 2,
            "script/setup: unknown purpose 'frobnicate' (build, core, cross, fuse, tex, wine, test, "
            "windows, deb, arm, release, bench)\n" },
        Row { "ElsewhereBuildingNeedsOnlyTheTools", {}, "ID=fedora\n", nullptr, 0, "" },
        Row { "ElsewhereTheTestsSayWhatToInstall", { "test" }, "ID=fedora\nID_LIKE=\"rhel\"\n",
            nullptr, 1,
            "script/setup: this is not Debian or Ubuntu: install a C++20 compiler, CMake 3.25 or "
            "later and make" },
        Row { "WithoutRootItSaysWhatToRunWithSudo", {}, nullptr, nothing_installed, 1,
            "script/setup: missing g++ cmake make; install them with: sudo apt-get install "
            "--no-install-recommends g++ cmake make\n",
            nullptr, Sudo::Present },
        // Catches a hint that names a command this system does not have.
        Row { "WithoutRootOrSudoItSaysWhatToRunAsRoot", {}, nullptr, nothing_installed, 1,
            "script/setup: missing g++ cmake make; install them as root with: apt-get install "
            "--no-install-recommends g++ cmake make\n",
            nullptr, Sudo::Absent },
        // Catches a package on hold taken for a missing one.
        Row { "HeldPackagesCountAsInstalled", {}, nullptr, all_held, 0, "" },
        // A release built with a tool at a version the archive no longer has
        // could not be rebuilt; without root it is named, with the way out.
        Row { "AReleaseToolNoLongerOfferedIsNamed", { "release" }, nullptr, all_held, 0,
            "script/setup: the release's tools need linux-libc-dev, installed at versions that "
            "the package lists no longer offer, so a release built here could not be rebuilt "
            "from the archive; upgrade them with: sudo apt-get install --only-upgrade "
            "linux-libc-dev",
            nullptr, Sudo::AsHere, one_stale },
        // os-release may quote a value with single quotes as well as double.
        Row { "SingleQuotedOsReleaseIsDebian", {}, "ID='debian'\n", nothing_installed, 1,
            "script/setup: missing g++ cmake make; install them " },
        // Through CDPATH, cd script/.. would go to the other folder, say so on
        // standard output, and find no script/tex-packages there.
        Row { "CdpathElsewhereIsIgnored", {}, nullptr, nullptr, 0, "", "decoy" },
        Row { "CdpathAtTheCheckoutIsSilent", {}, nullptr, nullptr, 0, "", "." }),
    ByName());

} // namespace

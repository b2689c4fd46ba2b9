// Runs script/setup with dash, the smallest POSIX shell here, on the paths a
// user meets first: nothing to do, a mistyped purpose, a system that is not
// Debian, a user without root who lacks something, and a shell whose CDPATH
// could send it elsewhere. It runs as an ordinary user, from a copy of the
// script in a folder of its own, started as script/setup from that folder.

#include "run.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Row {
    char const* name;
    std::vector<std::string> args;
    char const* os_release; // the system's identity, or nullptr for this machine's
    bool nothing_installed; // dpkg-query finds no package
    int status;
    char const* err; // what standard error starts with; the whole of it is one line
    char const* cdpath = nullptr; // a folder under the copy's, "." for the copy's own
};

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
    fs::create_directories(scratch.dir / "script");
    fs::create_directories(scratch.dir / "bin");
    for (char const* file : { "setup", "tex-packages" })
        fs::copy_file(fs::path(SOURCE_DIR) / "script" / file, scratch.dir / "script" / file);

    std::vector<std::string> argv { "env" };
    if (row.cdpath != nullptr) {
        // A folder of that name holds a script/ of its own, where cd would go.
        fs::create_directories(scratch.dir / row.cdpath / "script");
        argv.push_back("CDPATH=" + (scratch.dir / row.cdpath).lexically_normal().string());
    }
    if (row.os_release != nullptr) {
        write_file(scratch.dir / "os-release", row.os_release);
        argv.push_back("SETUP_OS_RELEASE=" + (scratch.dir / "os-release").string());
    }
    if (row.nothing_installed) {
        write_file(scratch.dir / "bin" / "dpkg-query", "#!/bin/sh\nexit 1\n");
        fs::permissions(scratch.dir / "bin" / "dpkg-query", fs::perms::all);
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
        Row { "NothingMissingIsSilent", {}, nullptr, false, 0, "" },
        Row { "UnknownPurposeIsNamed", { "frobnicate" }, nullptr, false, 2,
            "script/setup: unknown purpose 'frobnicate' (build, test, windows, deb, arm, release, bench)\n" },
        Row { "ElsewhereBuildingNeedsOnlyTheTools", {}, "ID=fedora\n", false, 0, "" },
        Row { "ElsewhereTheTestsSayWhatToInstall", { "test" }, "ID=fedora\nID_LIKE=\"rhel\"\n",
            false, 1,
            "script/setup: this is not Debian or Ubuntu: install a C++20 compiler, CMake 3.25 or "
            "later and make" },
        Row { "WithoutRootItSaysWhatToRun", {}, nullptr, true, 1,
            "script/setup: missing g++ cmake make; install them with: sudo apt-get install "
            "--no-install-recommends g++ cmake make\n" },
        // Through CDPATH, cd script/.. would go to the other folder, say so on
        // standard output, and find no script/tex-packages there.
        Row { "CdpathElsewhereIsIgnored", {}, nullptr, false, 0, "", "decoy" },
        Row { "CdpathAtTheCheckoutIsSilent", {}, nullptr, false, 0, "", "." }),
    ByName());

} // namespace

// The blocks of docs/release.md, how a release is made and rebuilt: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

std::vector<Row> release_rows()
{
    return {
        { "TheDebianPackage", "docs/release.md",
            "script/setup deb && cmake --workflow --preset deb && apt-get install "
            "--no-install-recommends ./build/deb/booklet_1.0.0_amd64.deb",
            [](Block const& block) {
                Scratch scratch;
                copy_of_the_tree(scratch.dir / "tree");
                NEED_TOOLS("apt-get");
                write_file(scratch.dir / "apt.conf", "APT::Get::Simulate \"true\";\n");
                Outcome const result = sh(scratch.dir / "tree", block.text,
                    { "APT_CONFIG=" + (scratch.dir / "apt.conf").string() });
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "tree/build/deb/booklet_1.0.0_amd64.deb"));
                // The package alone: none of the TeX it recommends.
                EXPECT_EQ(result.out.find("Inst texlive"), std::string::npos) << result.out;
            },
            nullptr, true },
        { "TheRelease", "docs/release.md", "script/release", nullptr,
            "Release.TwoBuildsOfOneCommitAreTheSameBytes runs it in clones, as a maintainer does" },
        // The published files alone, as a rebuilder downloads them.
        { "RebuildCheckAndUnpack", "docs/release.md",
            "sha256sum -c --ignore-missing SHA256SUMS && tar -xzf booklet-1.0.0.tar.gz",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                download_for_a_rebuild(scratch.dir);
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out, "booklet-1.0.0.tar.gz: OK\n");
                EXPECT_TRUE(fs::exists(scratch.dir / "booklet-1.0.0/script/rebuild-tools"));
            },
            nullptr, true },
        // Against the archive alone, as on a fresh machine: apt plans from an
        // empty package database, so every recorded version must be one the
        // package lists offer; and a version they do not offer is named, with
        // the archive's installed in its place.
        { "RebuildTools", "docs/release.md",
            "booklet-1.0.0/script/rebuild-tools booklet-1.0.0.buildinfo",
            [](Block const& block) {
                NEED_RELEASE();
                NEED_TOOLS("apt-get");
                if (geteuid() != 0)
                    SKIP_OR_FAIL("it installs packages, which needs root");
                Scratch scratch;
                download_for_a_rebuild(scratch.dir);
                ASSERT_EQ(sh(scratch.dir,
                              ::block("docs/release.md",
                                  "sha256sum -c --ignore-missing SHA256SUMS && tar -xzf "
                                  "booklet-1.0.0.tar.gz")
                                  .text)
                              .status,
                    0);
                write_file(scratch.dir / "status", "");
                write_file(scratch.dir / "apt.conf",
                    "APT::Get::Simulate \"true\";\nDir::State::status \""
                        + (scratch.dir / "status").string() + "\";\n");
                std::vector<std::string> const simulated { "APT_CONFIG="
                    + (scratch.dir / "apt.conf").string() };
                std::string const info = read_file(scratch.dir / "booklet-1.0.0.buildinfo");
                std::string const pinned = info.substr(info.find("Deciding-Build-Depends:"),
                    info.find("Installed-Build-Depends:") - info.find("Deciding-Build-Depends:"));
                Outcome const result = sh(scratch.dir, block.text, simulated);
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out.find("do not have these versions"), std::string::npos)
                    << "a version the release recorded is not in the archive:\n"
                    << result.out;
                std::regex const pin(R"(\n ([^ :]+)(:[a-z0-9]+)? \(= ([^)]+)\))");
                int count = 0;
                for (auto at = std::sregex_iterator(pinned.begin(), pinned.end(), pin);
                     at != std::sregex_iterator(); ++at, ++count)
                    EXPECT_NE(
                        result.out.find("Inst " + (*at)[1].str() + " (" + (*at)[3].str() + " "),
                        std::string::npos)
                        << (*at)[1] << " is not installed at " << (*at)[3];
                EXPECT_GT(count, 20) << pinned;
                // A version the archive does not have.
                std::string const gzip = std::regex_replace(
                    info, std::regex(R"(\n gzip \(= [^)]+\))"), "\n gzip (= 0.0-booklet-test)");
                write_file(scratch.dir / "booklet-1.0.0.buildinfo", gzip);
                Outcome const gone = sh(scratch.dir, block.text, simulated);
                EXPECT_EQ(gone.status, 0) << gone.out << gone.err;
                EXPECT_NE(
                    gone.out.find("do not have these versions, so the archive's are installed in "
                                  "their place: gzip=0.0-booklet-test."),
                    std::string::npos)
                    << gone.out;
                EXPECT_NE(gone.out.find("Inst gzip ("), std::string::npos) << gone.out;
            },
            nullptr, true },
        // The rebuild from the published source archive, compared with what was
        // published: every artefact it makes matches.
        { "RebuildAndCompare", "docs/release.md",
            "(cd booklet-1.0.0 && script/release) && booklet-1.0.0/script/compare .",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                download_for_a_rebuild(scratch.dir);
                ASSERT_EQ(sh(scratch.dir, "tar -xzf booklet-1.0.0.tar.gz").status, 0);
                Outcome const result = sh(scratch.dir, block.text, { "-u", "SOURCE_DATE_EPOCH" });
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_NE(
                    result.out.find("booklet-1.0.0.tar.gz: not rebuilt: only a clone makes it"),
                    std::string::npos)
                    << result.out;
                for (char const* artefact : { "booklet-1.0.0-linux-x86_64.tar.gz",
                         "booklet-1.0.0-linux-aarch64.tar.gz", "booklet-1.0.0-windows-x86_64.zip",
                         "booklet_1.0.0_amd64.deb", "booklet-1.0.0-template.zip" })
                    EXPECT_NE(
                        result.out.find(std::string(artefact) + ": matches\n"), std::string::npos)
                        << result.out;
            },
            nullptr, true },
    };
}

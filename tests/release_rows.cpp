// The blocks of docs/release.md, how a release is made and rebuilt: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

std::vector<Row> release_rows()
{
    return {
        { "TheDebianPackage", "docs/release.md",
            "script/setup deb && cmake --workflow --preset deb && apt-get install "
            "--no-install-recommends ./build/deb/booklet_" BOOKLET_VERSION "_amd64.deb",
            [](Block const& block) {
                Scratch scratch;
                copy_of_the_tree(scratch.dir / "tree");
                NEED_TOOLS("apt-get");
                write_file(scratch.dir / "apt.conf", "APT::Get::Simulate \"true\";\n");
                Outcome const result = sh(scratch.dir / "tree", block.text,
                    { "APT_CONFIG=" + (scratch.dir / "apt.conf").string() });
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_TRUE(fs::exists(
                    scratch.dir / "tree/build/deb/booklet_" BOOKLET_VERSION "_amd64.deb"));
                // The package alone: none of the TeX it recommends.
                EXPECT_EQ(result.out.find("Inst texlive"), std::string::npos) << result.out;
            },
            nullptr, true },
        { "TheRelease", "docs/release.md", "script/release", nullptr,
            "Release.TwoBuildsOfOneCommitAreTheSameBytes runs it in clones, as a maintainer does" },
        // The published files alone, as a rebuilder downloads them.
        { "RebuildCheckAndUnpack", "docs/release.md",
            "sha256sum -c --ignore-missing SHA256SUMS && tar -xzf booklet-" BOOKLET_VERSION
            ".tar.gz",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                download_for_a_rebuild(scratch.dir);
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out, "booklet-" BOOKLET_VERSION ".tar.gz: OK\n");
                EXPECT_TRUE(
                    fs::exists(scratch.dir / "booklet-" BOOKLET_VERSION "/script/rebuild-tools"));
            },
            nullptr, true },
        // Against the archive alone, as on a fresh machine: apt plans from an
        // empty package database, so every recorded version must be one the
        // package lists offer; and a version they do not offer is named, with
        // the archive's installed in its place.
        { "RebuildTools", "docs/release.md",
            "booklet-" BOOKLET_VERSION "/script/rebuild-tools booklet-" BOOKLET_VERSION
            ".buildinfo",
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
                                  "booklet-" BOOKLET_VERSION ".tar.gz")
                                  .text)
                              .status,
                    0);
                write_file(scratch.dir / "status", "");
                write_file(scratch.dir / "apt.conf",
                    "APT::Get::Simulate \"true\";\nDir::State::status \""
                        + (scratch.dir / "status").string() + "\";\n");
                std::vector<std::string> const simulated { "APT_CONFIG="
                    + (scratch.dir / "apt.conf").string() };
                std::string const info
                    = read_file(scratch.dir / "booklet-" BOOKLET_VERSION ".buildinfo");
                // The field as the scripts read it (script/lib/packages.sh).
                Outcome const pins = sh(scratch.dir,
                    ". \"$LIB\" && buildinfo_packages Deciding-Build-Depends booklet-" BOOKLET_VERSION
                    ".buildinfo",
                    { "LIB=" + (fs::path(SOURCE_DIR) / "script/lib/packages.sh").string() });
                ASSERT_EQ(pins.status, 0) << pins.err;
                Outcome const result = sh(scratch.dir, block.text, simulated);
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out.find("do not have these versions"), std::string::npos)
                    << "a version the release recorded is not in the archive:\n"
                    << result.out;
                int count = 0;
                std::istringstream pinned(pins.out);
                for (std::string package, version; pinned >> package >> version; ++count) {
                    package = package.substr(0, package.find(':'));
                    EXPECT_NE(result.out.find("Inst " + package + " (" + version + " "),
                        std::string::npos)
                        << package << " is not installed at " << version;
                }
                EXPECT_GT(count, 20) << pins.out;
                // A version the archive does not have.
                std::string const gzip = std::regex_replace(
                    info, std::regex(R"(\n gzip \(= [^)]+\))"), "\n gzip (= 0.0-booklet-test)");
                write_file(scratch.dir / "booklet-" BOOKLET_VERSION ".buildinfo", gzip);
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
            "(cd booklet-" BOOKLET_VERSION " && script/release) && booklet-" BOOKLET_VERSION
            "/script/compare .",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                download_for_a_rebuild(scratch.dir);
                ASSERT_EQ(sh(scratch.dir, "tar -xzf booklet-" BOOKLET_VERSION ".tar.gz").status, 0);
                Outcome const result = sh(scratch.dir, block.text, { "-u", "SOURCE_DATE_EPOCH" });
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_NE(result.out.find("booklet-" BOOKLET_VERSION
                                          ".tar.gz: not rebuilt: only a clone makes it"),
                    std::string::npos)
                    << result.out;
                // Every artefact that the published list names, but the source
                // archive itself.
                std::istringstream sums(read_file(scratch.dir / "SHA256SUMS"));
                int count = 0;
                for (std::string sum, artefact; sums >> sum >> artefact;)
                    if (artefact != "booklet-" BOOKLET_VERSION ".tar.gz") {
                        ++count;
                        EXPECT_NE(result.out.find(artefact + ": matches\n"), std::string::npos)
                            << result.out;
                    }
                EXPECT_EQ(count, 5) << read_file(scratch.dir / "SHA256SUMS");
            },
            nullptr, true },
    };
}

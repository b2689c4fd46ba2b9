// The blocks of docs/packaging.md, for packagers: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

std::vector<Row> packaging_rows()
{
    return {
        { "InstallIntoAPrefix", "docs/packaging.md",
            "cmake -S . -B build && cmake --build build && cmake --install build --strip --prefix "
            "~/.local",
            [](Block const& block) {
                Scratch scratch;
                copy_of_the_tree(scratch.dir / "tree");
                fs::create_directory(scratch.dir / "home");
                Outcome const result = sh(scratch.dir / "tree", block.text,
                    { "HOME=" + (scratch.dir / "home").string() });
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/bin/booklet"));
                EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/share/man/man1/booklet.1"));
            } },
        { "CheckADownload", "docs/packaging.md", "sha256sum -c --ignore-missing SHA256SUMS",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                // One download beside the checksums, as a user has it.
                download(scratch.dir, "SHA256SUMS");
                download(scratch.dir, "booklet-" BOOKLET_VERSION "-template.zip");
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_EQ(result.out, "booklet-" BOOKLET_VERSION "-template.zip: OK\n");
                // The buildinfo alone beside them: nothing to check, as the text says.
                fs::remove(scratch.dir / "booklet-" BOOKLET_VERSION "-template.zip");
                download(scratch.dir, "booklet-" BOOKLET_VERSION ".buildinfo");
                Outcome const alone = sh(scratch.dir, block.text);
                EXPECT_NE(alone.status, 0);
                EXPECT_NE(alone.err.find("no file was verified"), std::string::npos) << alone.err;
            },
            nullptr, true },
        { "BuildAsAPackager", "docs/packaging.md",
            "sha256sum -c --ignore-missing SHA256SUMS\ntar -xzf booklet-" BOOKLET_VERSION ".tar.gz",
            nullptr,
            "it runs this whole suite from the source archive; "
            "Release.SourceArchiveBuildsReadOnlyAsAnotherUser builds that archive as a packager does" },
    };
}

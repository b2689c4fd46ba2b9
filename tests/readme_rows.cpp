// The blocks of README.md, the writer's front page: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

// A row holds either a check or a reason, with nullptr in the other's place. The quoted line must
// be how the block begins in README.md, so a change to that line there needs the same change here.
// The trailing true marks a row that takes the release.
std::vector<Row> readme_rows()
{
    return {
        { "UnpackOnANewAccount", "README.md",
            "mkdir -p ~/.local && tar -xzf booklet-" BOOKLET_VERSION
            "-linux-x86_64.tar.gz --strip-components=1 -C "
            "~/.local",
            [](Block const& block) {
                // Comes before any download, since those copy from the release folder; it also
                // fails a row that is not marked as taking the release.
                NEED_RELEASE();
                Scratch scratch;
                download(scratch.dir, "booklet-" BOOKLET_VERSION "-linux-x86_64.tar.gz");
                fs::create_directory(scratch.dir / "home"); // with no .local yet
                // The shell expands ~ from HOME, so the block unpacks into the scratch folder and
                // not into the account that runs the tests.
                Outcome const result
                    = sh(scratch.dir, block.text, { "HOME=" + (scratch.dir / "home").string() });
                ASSERT_EQ(result.status, 0) << result.err;
                // Found here only if --strip-components=1 dropped the archive's top folder;
                // otherwise bin would stand one level deeper.
                EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/bin/booklet"));
                EXPECT_TRUE(fs::exists(scratch.dir / "home/.local/share/man/man1/booklet.1"));
            },
            nullptr, true },
        { "InstallTheDebianPackage", "README.md",
            "apt-get install ./booklet_" BOOKLET_VERSION "_amd64.deb",
            [](Block const& block) {
                NEED_RELEASE();
                Scratch scratch;
                // The package must lie in the folder the block runs in, because the block names it
                // with ./ in front.
                download(scratch.dir, "booklet_" BOOKLET_VERSION "_amd64.deb");
                simulated_install(scratch.dir, block.text);
            },
            nullptr, true },
        { "BuildAndRun", "README.md",
            "script/setup && cmake -S . -B build && cmake --build build && mkdir -p my-contest && (cd "
            "my-contest && ../build/booklet)",
            [](Block const& block) {
                Scratch scratch;
                // The copy leaves out any build folder, so the block configures from nothing, and
                // what it writes stays out of the source tree.
                copy_of_the_tree(scratch.dir / "tree");
                Outcome const result = sh(scratch.dir / "tree", block.text);
                ASSERT_EQ(result.status, 0) << result.out << result.err;
                // The block enters my-contest before it runs booklet, so the pair is looked for
                // there and not at the top of the tree.
                EXPECT_TRUE(matches_expected(scratch.dir / "tree/my-contest/yea.tex", "yea.tex"));
                EXPECT_TRUE(
                    matches_expected(scratch.dir / "tree/my-contest/contest.sty", "contest.sty"));
            } },
        { "InstallTheBuildTools", "README.md",
            "sudo apt-get install --no-install-recommends g++ cmake make", installs },
        { "InstallTeX", "README.md",
            "sudo apt-get install --no-install-recommends texlive-latex-base texlive-latex-recommended "
            "texlive-latex-extra \\",
            installs },
        { "InstallTheOtherEngines", "README.md",
            "sudo apt-get install --no-install-recommends texlive-xetex texlive-luatex", installs },
        // latexmk, which every command of the guide runs, and pdffonts and
        // pdftotext, its checks of a typeset paper: on no other line. Catches a
        // line that names a package without those commands.
        { "InstallTheWritersTools", "README.md",
            "sudo apt-get install --no-install-recommends latexmk poppler-utils",
            [](Block const& block) {
                installs(block);
                NEED_TOOLS("dpkg-query", "latexmk", "pdffonts", "pdftotext");
                // Only the first line, with a space at each end, so that a search for "
                // poppler-utils " finds a whole name even where it comes last.
                std::string const line
                    = std::string(" ").append(block.text, 0, block.text.find('\n')).append(" ");
                for (char const* tool : { "latexmk", "pdffonts", "pdftotext" }) {
                    Outcome const owner = run(SOURCE_DIR, { "dpkg-query", "-S", path_of(tool) });
                    ASSERT_EQ(owner.status, 0) << path_of(tool) << ": " << owner.err;
                    // dpkg-query answers "poppler-utils: /usr/bin/pdftotext"; the part before the
                    // first colon is the package, without an architecture such as :amd64 if one
                    // follows.
                    std::string const package = owner.out.substr(0, owner.out.find(':'));
                    EXPECT_NE(line.find(" " + package + " "), std::string::npos)
                        << tool << " comes with " << package << ", which the line does not name";
                }
            } },
        { "Typeset", "README.md",
            "pdflatex yea.tex                      # or: latexmk -pdf yea.tex",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "latexmk", "pdfinfo");
                Scratch scratch;
                // Called for the files it writes; the text it gives back is not needed here.
                fresh_document(scratch.dir);
                // To the shell everything from # on is a comment, so this runs pdflatex alone.
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out;
                EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "yea.pdf" }).out, "Pages"), "5");
                // The alternative in its comment does the same.
                fs::remove(scratch.dir / "yea.pdf");
                // With the earlier PDF removed, the one looked for below can only be latexmk's.
                Outcome const made = sh(scratch.dir, "latexmk -pdf yea.tex");
                EXPECT_EQ(made.status, 0) << made.out << made.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "yea.pdf"));
            } },
        // The statement on the middle line stands on a line of its own, between
        // the heading and the choices.
        { "AFilledInSlot", "README.md", "\\prob{Problem 1}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                // The block brings its own heading and choices, so it replaces the whole empty
                // slot. The fresh yea.tex is written and read first, then written over.
                write_file(scratch.dir / "yea.tex",
                    replaced(fresh_document(scratch.dir), first_slot, block.text));
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                // The newlines are part of the search, so a statement that ran into its
                // neighbours, or was broken over two lines, would not be found.
                EXPECT_NE(text_of(scratch.dir, "yea.pdf")
                              .find("Problem 1\nWhat is the sum of the first ten odd positive "
                                    "integers?\n(A) 50"),
                    std::string::npos)
                    << text_of(scratch.dir, "yea.pdf");
            } },
        { "TheMessages", "README.md", "booklet: cannot write yea.tex: Is a directory", nullptr,
            "messages, not a command: Booklet/ReportsWhatItCannotWrite.* and Faults/* hold each" },
        { "TheCoreTests", "README.md", "script/test core", nullptr,
            "this suite's core tier: Build.TheCoreTierBuildsOnlyWhatItRuns configures and builds it "
            "as the line does, and every full run runs it" },
        { "TheTests", "README.md", "script/test", nullptr,
            "this suite itself: .ci/run runs exactly this line" },
    };
}

// Runs every shell and LaTeX block that README.md and docs/*.md give, as a
// reader would, in a scratch folder, and checks what the text around it
// promises; a block that cannot run here is in the table with its reason.
// Install lines run under apt's simulation. A block that is added, or
// changed in its first line, without a row fails: nothing in the documents
// goes unrun. Each document's rows are in the file named after it.

#include "docs.hpp"

namespace {

// Each document and its rows; a row filed under another document's name
// fails, so that a row is found where its document is.
struct Table {
    char const* document;
    std::vector<Row> (*rows)();
};
Table const tables[] = {
    { "README.md", readme_rows },
    { "docs/guide.md", guide_rows },
    { "docs/windows.md", windows_rows },
    { "docs/packaging.md", packaging_rows },
    { "docs/release.md", release_rows },
    { "docs/benchmark.md", benchmark_rows },
};

std::vector<Row> every_row()
{
    std::vector<Row> all;
    for (Table const& table : tables)
        for (Row const& row : table.rows())
            all.push_back(row);
    return all;
}

// A row names its block by how the block begins: its first line, or more
// where two blocks share one. The block that is exactly that comes first.
Block const* block_of(Row const& row, std::vector<Block> const& blocks)
{
    std::string const start = std::string(row.first_line) + "\n";
    for (Block const& block : blocks)
        if (block.file == row.file && block.text == start)
            return &block;
    for (Block const& block : blocks)
        if (block.file == row.file && block.text.starts_with(start))
            return &block;
    return nullptr;
}

// Catches a block that no row runs or excuses, and a row whose block is
// gone.
TEST(Docs, EveryBlockHasItsRow)
{
    std::vector<Block> const blocks = all_blocks();
    std::vector<Block const*> claimed;
    for (Table const& table : tables)
        for (Row const& row : table.rows())
            EXPECT_EQ(row.file, std::string(table.document))
                << row.name << " is among the rows of " << table.document;
    for (Row const& row : every_row()) {
        Block const* found = block_of(row, blocks);
        EXPECT_NE(found, nullptr) << row.name << ": " << row.file << " has no block "
                                  << row.first_line;
        claimed.push_back(found);
        EXPECT_TRUE((row.check == nullptr) != (row.excused == nullptr)) << row.name;
    }
    for (Block const& block : blocks)
        EXPECT_NE(std::find(claimed.begin(), claimed.end(), &block), claimed.end())
            << block.file << " has a block that no test runs or excuses:\n"
            << block.text;
}

// The sizes README.md gives are apt's plans on a minimal Debian 12, as
// script/sizes makes them anew: catches a number typed once and left behind
// by Debian's packages or by a change to what is installed.
TEST(Docs, TheSizesAreAptsOwnPlan)
{
    NEED_TOOLS("apt-get", "dpkg-query");
    if (run(SOURCE_DIR, { "apt-cache", "show", "dpkg" }).status != 0)
        SKIP_OR_FAIL("apt has no package lists (apt-get update makes them)");
    Outcome const measured = run(SOURCE_DIR, { "sh", "script/sizes" });
    ASSERT_EQ(measured.status, 0) << measured.err;
    std::map<std::string, std::pair<int, int>> size; // megabytes, packages
    std::string largest;
    std::istringstream lines(measured.out);
    for (std::string name; lines >> name;) {
        int megabytes = 0, packages = 0;
        lines >> megabytes >> packages;
        size[name] = { megabytes, packages };
        if (name == "recommends")
            std::getline(lines, largest);
    }
    // The documents give Debian 12's sizes, which no other system's apt can
    // check. That is no tool missing but another system, so it skips in CI
    // too (GTEST_SKIP, not SKIP_OR_FAIL), and says what apt plans here.
    if (read_file("/etc/os-release").find("VERSION_ID=\"12\"") == std::string::npos)
        GTEST_SKIP() << "README.md gives Debian 12's sizes, and this is not Debian 12; here "
                        "script/sizes measures:\n"
                     << measured.out;
    auto flat = [](char const* document) {
        return std::regex_replace(
            read_file(fs::path(SOURCE_DIR) / document), std::regex("\\s+"), " ");
    };
    std::string const readme = flat("README.md");
    // Each sentence, with the measures its numbers stand for, in MB or in
    // packages: a number within 5% of apt's holds, as "about" says. The
    // guide's sections for other scripts give what their lines add.
    struct Said {
        char const* sentence;
        std::vector<std::pair<std::string, bool>> measures; // name, whether packages
        char const* document = "README.md";
    };
    Said const said[] = {
        { R"(g\+\+, cmake and make, about ([0-9.]+) (MB))", { { "build", false } } },
        { R"(about ([0-9.]+) (GB) on a minimal Debian 12, ([0-9.]+) (GB) of it `texlive-fonts-extra`)",
            { { "tex", false }, { "fonts-extra", false } } },
        { R"(about ([0-9.]+) (GB) and about ([0-9]+)() packages)",
            { { "deb", false }, { "deb", true } } },
        { R"(which takes about ([0-9.]+) (GB))", { { "tex", false } } },
        { R"(two more packages, which add about ([0-9.]+) (MB) to those)",
            { { "engines", false } } },
        { R"(one more line, which adds about ([0-9]+) (MB) \(([0-9]+)() packages\) to the TeX line)",
            { { "tools", false }, { "tools", true } } },
        { R"(about ([0-9.]+) (GB) more \(about ([0-9]+)() packages\))",
            { { "recommends", false }, { "recommends", true } } },
        { R"(about ([0-9.]+) (GB) on a minimal Debian 12, most of it TeX)", { { "test", false } } },
        { R"(core tier installs about ([0-9.]+) (MB))", { { "core", false } } },
        { R"(this adds about ([0-9]+) (MB) \(([0-9]+)() packages\))",
            { { "chinese", false }, { "chinese", true } }, "docs/guide.md" },
        { R"(from `texlive-lang-japanese` \(about ([0-9]+) (MB)\))", { { "japanese", false } },
            "docs/guide.md" },
        { R"(`texlive-lang-korean` \(about ([0-9]+) (MB)\))", { { "korean", false } },
            "docs/guide.md" },
        { R"(line, about ([0-9]+) (MB) \(([0-9]+)() packages\))",
            { { "arabic", false }, { "arabic", true } }, "docs/guide.md" },
        { R"(babel's Cyrillic languages, which add about ([0-9]+) (MB))", { { "cyrillic", false } },
            "docs/guide.md" },
        { R"(babel's Greek, which add about ([0-9]+) (MB))", { { "greek", false } },
            "docs/guide.md" },
    };
    for (Said const& row : said) {
        std::smatch found;
        std::string const text
            = row.document == std::string("README.md") ? readme : flat(row.document);
        if (!std::regex_search(text, found, std::regex(row.sentence))) {
            ADD_FAILURE() << row.document << " has no sentence " << row.sentence;
            continue;
        }
        for (std::size_t i = 0; i < row.measures.size(); ++i) {
            auto const& [name, packages] = row.measures[i];
            ASSERT_EQ(size.count(name), 1u) << "script/sizes measures no " << name << ":\n"
                                            << measured.out;
            double const stated
                = std::stod(found[2 * i + 1]) * (found[2 * i + 2] == "GB" ? 1000 : 1);
            double const measured = packages ? size[name].second : size[name].first;
            EXPECT_NEAR(stated, measured, measured * 0.05)
                << row.document << " says " << found[0] << "; apt plans " << measured
                << (packages ? " packages" : " MB") << " for " << name;
        }
    }
    // The largest of what the recommended packages add, as README.md names them.
    std::istringstream names(largest.substr(largest.find(':') + 1));
    int named = 0;
    for (std::string package; named < 3 && names >> package; ++named)
        EXPECT_NE(readme.find("`" + package + "`"), std::string::npos)
            << "README.md does not name " << package << ", among the largest: " << largest;
}

// The rows that run here, those that take the release, those of the
// guide's other scripts, or the others; the rest are excused above, with
// their reasons.
std::vector<Row> runnable(bool release, bool script)
{
    std::vector<Row> run;
    for (Row const& row : every_row())
        if (row.check != nullptr && row.release == release && row.script == script)
            run.push_back(row);
    return run;
}

class EachBlock : public testing::TestWithParam<Row> { };

TEST_P(EachBlock, RunsAsTheTextSays)
{
    Row const& row = GetParam();
    std::vector<Block> const blocks = all_blocks();
    Block const* found = block_of(row, blocks);
    ASSERT_NE(found, nullptr) << row.file << " has no block " << row.first_line;
    row.check(*found);
}

INSTANTIATE_TEST_SUITE_P(Docs, EachBlock, testing::ValuesIn(runnable(false, false)), ByName());
INSTANTIATE_TEST_SUITE_P(
    DocsFromTheRelease, EachBlock, testing::ValuesIn(runnable(true, false)), ByName());
// The tex tier's: they typeset, and need the language packages alone.
INSTANTIATE_TEST_SUITE_P(
    GuideScripts, EachBlock, testing::ValuesIn(runnable(false, true)), ByName());

} // namespace

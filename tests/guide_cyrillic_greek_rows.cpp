// The blocks of docs/guide.md's sections for Russian (and every Cyrillic
// language) and for Greek: each typesets a contest paper of the fixtures in
// that language with the section's lines and its one command, and judges
// the page: every letter of the script in the text, no "Missing character",
// the title and headings in their fonts, the language's answer labels, its
// hyphenation, and the figure drawn with its labels. Each line of the
// section left out, or a part of it, must fail that judgement. They are the
// tex tier's (script = true).

#include "docs.hpp"

#include <future>
#include <memory>
#include <set>

namespace {

// A section of the guide for one script, and what its fixture must show.
struct Script {
    std::string job; // the fixture, tests/fixtures/JOB.tex, as the writer names it
    char const* answer_line; // the section's variant of line 4
    char const* command; // the section's one command
    char32_t first, last; // the script's letters in Unicode
    std::vector<std::string> headings; // title, rounds and problems, as the page reads them
    std::string choices; // the first problem's answer line, as the page reads it
    std::string figure_label; // the figure's label in the script
    std::string figure_formula; // letters typed in the figure's formulas, if any
    std::vector<std::string> faces; // what pdffonts lists beside Alegreya
    std::string heading_word; // what each page after the title's begins with
};

// The fixture as the writer has it with the lines given: the variant of
// line 4 in its place, the others after \usepackage{contest}; in dir, with a
// fresh contest.sty, the stand-in modules and examples/latexmkrc.
void lay_out(fs::path const& dir, Script const& script, std::string const& lines)
{
    paper_folder(dir);
    std::string preamble, answer;
    std::istringstream each(lines);
    for (std::string line; std::getline(each, line);)
        (line.starts_with("\\newcommand{\\answer}") ? answer : preamble) += line + "\n";
    std::string paper = replaced(read_file(fs::path(FIXTURES_DIR) / (script.job + ".tex")),
        "\\usepackage{contest}\n", "\\usepackage{contest}\n" + preamble);
    if (!answer.empty()) {
        std::size_t const at = paper.find("\\newcommand{\\answer}");
        paper.replace(at, paper.find('\n', at) + 1 - at, answer);
    }
    write_file(dir / (script.job + ".tex"), paper);
}

// The page of the paper typeset in dir, judged; each failure starts with
// what it catches, in brackets.
void judge(fs::path const& dir, Outcome const& made, Script const& script, std::string const& lines)
{
    std::string const pdf = script.job + ".pdf";
    if (stopped(dir, made, script.job))
        return;
    expect_nothing_lost_in(read_file(dir / (script.job + ".log")));

    std::string const text = text_of(dir, pdf);
    std::string const set = without_white_space(text);
    std::string const source = read_file(fs::path(FIXTURES_DIR) / (script.job + ".tex")) + lines;
    std::set<char32_t> letters;
    for (char32_t point : characters(source))
        if (point >= script.first && point <= script.last)
            letters.insert(point);
    std::string lost;
    for (char32_t letter : letters)
        if (text.find(utf8(letter)) == std::string::npos)
            lost += utf8(letter);
    EXPECT_EQ(lost, "") << "[letters] not on the page, of " << letters.size();
    for (std::string const& heading : script.headings)
        EXPECT_NE(set.find(without_white_space(heading)), std::string::npos)
            << "[headings] no " << heading << " on the page";
    EXPECT_NE(set.find(without_white_space(script.choices)), std::string::npos)
        << "[answer] no " << script.choices;
    EXPECT_TRUE(hyphenated(page_text(dir, pdf, "-layout"), script.first, script.last))
        << "[hyphenation] no word of the script is broken at a line's end";

    std::string const fonts = run(dir, { "pdffonts", pdf }).out;
    EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+Alegreya-Regular(-Identity-H)? )")))
        << "[title font] no Alegreya:\n"
        << fonts;
    // The whole name: CMUSerif-Bold is not CMUSerif-BoldItalic.
    for (std::string const& face : script.faces)
        EXPECT_TRUE(fonts.find("+" + face + " ") != std::string::npos
            || fonts.find("+" + face + "-Identity-H ") != std::string::npos)
            << "[fonts] no " << face << ":\n"
            << fonts;

    // \emph on the first page in italics, not underlined.
    EXPECT_EQ(rules_on_the_first_page(dir, pdf), 0) << "[italics] \\emph is underlined";

    EXPECT_TRUE(fs::exists(dir / (script.job + "-1.pdf"))) << "[figure] not drawn";
    EXPECT_NE(set.find(without_white_space(script.figure_label)), std::string::npos)
        << "[figure label] no " << script.figure_label << " on the page";
    // Typed letters in a figure's formulas, which its own TeX run sets: the
    // page's text holds the same letters elsewhere, the figure's alone does not.
    if (!script.figure_formula.empty() && fs::exists(dir / (script.job + "-1.pdf"))) {
        std::string const drawn = without_white_space(text_of(dir, script.job + "-1.pdf"));
        std::string lost_in_figure;
        for (char32_t letter : characters(script.figure_formula))
            if (drawn.find(utf8(letter)) == std::string::npos)
                lost_in_figure += utf8(letter);
        EXPECT_EQ(lost_in_figure, "")
            << "[figure formula] not in the figure, which reads " << drawn;
    }
    EXPECT_EQ(vivid_pixels(dir, pdf), 0) << "[black figures] " << vivid_found(dir, pdf);
    std::vector<std::string> const first = first_lines(dir, pdf);
    for (std::size_t page = 1; page < first.size(); ++page)
        EXPECT_TRUE(std::regex_replace(first[page], std::regex(R"(^[ \f]+)"), "")
                        .starts_with(script.heading_word))
            << "[whole] page " << page + 1 << " begins with " << first[page];
}

// What leaving out each of the lines that both sections share must break.
std::vector<Mutation> const shared = {
    { "NoNoMath", "\\PassOptionsToPackage{no-math}{fontspec}", "", "\\mathdollar" },
    { "NoFontspec", "\\usepackage{fontspec}", "", "[stopped]" },
    { "TitlesInTheBodyFont", "\\renewfontfamily\\alegreyafont", "\\newfontfamily\\unusedfont",
        "[title font]" },
    { "NoLigatures", ",Ligatures=TeX", "", "[headings]" },
    { "NoMainFont", "\\setmainfont", nullptr, "[missing]" },
    { "NoBoldText", "BoldFont=cmunbx.otf,", "", "[fonts]" },
    { "NoSansFont", "\\setsansfont", nullptr, "[missing]" },
    { "NoFontInFigures", "texpreamble(", nullptr, "[figure label]" },
    { "LatinAnswerLabels", "\\newcommand{\\answer}", nullptr, "[answer]" },
    { "EnglishSolutionHeading", "\\renewcommand{\\sol}", nullptr, "[headings]" },
};

// The section's lines and answer line, with the guide's lines for italics,
// black figures and problems kept whole and the key's line for any answer
// marked (the Greek paper marks typed letters) after them, typeset as its command
// says, and judged; then each mutation typeset and judged, which must fail,
// with a failure that names what it breaks. The runs are made side by side.
void typesets_the_paper(
    Block const& lines_block, Script const& script, std::vector<Mutation> mutations)
{
    NEED_TOOLS("latexmk", "xelatex", "asy", "pdftotext", "pdffonts", "pdftoppm");
    std::string const keep_whole = guide_block("\\newif\\ifprobopen").text;
    std::string const lines = lines_block.text + block("docs/guide.md", script.answer_line).text
        + guide_block("\\normalem").text + guide_block("\\begin{asydef}").text + keep_whole
        + guide_block("\\newcommand{\\ansboldas}").text;
    std::string const command = block("docs/guide.md", script.command).text;
    mutations.insert(mutations.begin(), shared.begin(), shared.end());
    // The general lines still work beside the section's: each, left out,
    // shows.
    mutations.push_back({ "NoItalics", "\\normalem\n", "", "[italics]" });
    mutations.push_back({ "ColouredFigures", "pathpen = black;", nullptr, "[black figures]" });
    mutations.push_back({ "ProblemsNotKeptWhole", keep_whole, "", "[whole]" });
    std::vector<std::string> variants { lines };
    for (Mutation const& mutation : mutations)
        variants.push_back(mutated(lines, mutation));
    std::vector<std::unique_ptr<Scratch>> dirs;
    std::vector<std::future<Outcome>> runs;
    for (std::string const& variant : variants) {
        dirs.push_back(std::make_unique<Scratch>());
        lay_out(dirs.back()->dir, script, variant);
        fs::path const dir = dirs.back()->dir;
        runs.push_back(std::async(std::launch::async, [dir, command] { return sh(dir, command); }));
    }
    std::vector<Outcome> made;
    for (auto& run : runs)
        made.push_back(run.get());
    judge(dirs[0]->dir, made[0], script, lines);
    for (std::size_t i = 0; i < mutations.size(); ++i)
        EXPECT_TRUE(
            fails_naming([&] { judge(dirs[i + 1]->dir, made[i + 1], script, variants[i + 1]); },
                mutations[i].caught_by))
            << mutations[i].name;
}

// The Russian lines with another Cyrillic language's babel name, as the
// guide says, on a statement in that language: its letters on the page.
void other_cyrillic_languages(Block const& lines)
{
    std::pair<char const*, char const*> const languages[] = {
        { "ukrainian", "Знайдіть найменше натуральне число: ґудзики, їжачки, єноти й ірис." },
        { "belarusian", "Знайдзіце найменшы натуральны лік, які ўвайшоў у спіс." },
        { "bulgarian", "Намерете най-малкото естествено число, което се дели на щъркел." },
        { "serbianc", "Нађите најмањи природан број: ђак, ћуфта, џеп, љуљашка, њива." },
    };
    Scratch scratch;
    std::string const fresh = fresh_document(scratch.dir);
    for (auto const& [language, statement] : languages) {
        Block other = lines;
        other.text = replaced(lines.text, "[russian]", std::string("[") + language + "]");
        std::string const job = language;
        write_file(scratch.dir / (job + ".tex"),
            replaced(with_preamble(fresh, other), first_slot,
                std::string("\\prob{Задача 1}\n\n") + statement + "\n\n\\answer{1}{2}{3}{4}{5}\n"));
        std::string const log = typeset(scratch.dir, "xelatex", job, job + ".tex");
        EXPECT_EQ(log.find("Missing character"), std::string::npos) << job;
        EXPECT_NE(without_white_space(text_of(scratch.dir, job + ".pdf"))
                      .find(without_white_space(statement)),
            std::string::npos)
            << job << ": the page reads " << text_of(scratch.dir, job + ".pdf");
    }
}

// Why the sections choose XeLaTeX: the asymptote package names it as the
// TeX of each figure under XeLaTeX, and pdfLaTeX under LuaLaTeX, whose
// figures' labels the lines for the figures' own preamble would not reach.
void the_figures_tex(Block const& lines, Script const& script)
{
    NEED_TOOLS("xelatex", "lualatex");
    for (auto const& [engine, named] : { std::pair("xelatex", "settings.tex=\"xelatex\";"),
             std::pair("lualatex", "settings.tex=\"pdflatex\";") }) {
        Scratch scratch;
        lay_out(scratch.dir, script, lines.text);
        run(scratch.dir, { engine, "-interaction=nonstopmode", script.job + ".tex" });
        EXPECT_NE(read_file(scratch.dir / (script.job + "-1.asy")).find(named), std::string::npos)
            << "under " << engine << " the figure does not say " << named;
    }
}

// What the Russian section says of pdfLaTeX: the paper as it comes stops on
// its first Cyrillic letter, with the accent lines or without them.
void russian_under_pdflatex()
{
    NEED_TOOLS("pdflatex");
    Scratch scratch;
    fresh_document(scratch.dir);
    std::string const paper = read_file(fs::path(FIXTURES_DIR) / "olimpiada.tex");
    for (bool const accents : { false, true }) {
        std::string const job = accents ? "accents" : "plain";
        write_file(scratch.dir / (job + ".tex"),
            accents ? with_preamble(paper, block("docs/guide.md", "\\usepackage[T1]{fontenc}"))
                    : paper);
        Outcome const made = run(scratch.dir,
            { "pdflatex", "-interaction=nonstopmode", "-halt-on-error", job + ".tex" });
        EXPECT_NE(made.status, 0) << job;
        EXPECT_NE(
            std::regex_replace(read_file(scratch.dir / (job + ".log")), std::regex("\\s+"), " ")
                .find("Unicode character О (U+041E) not set up for use with LaTeX"),
            std::string::npos)
            << job << ": the guide's message is not in the log";
    }
}

// What the Greek section says of pdfLaTeX with LGR and babel's Greek: line
// 4's labels read as Greek letters, (C) an accent mark, and $α$ an "a",
// with a warning alone.
void greek_under_pdflatex()
{
    NEED_TOOLS("pdflatex", "pdftotext");
    Scratch scratch;
    std::string document = replaced(fresh_document(scratch.dir), "\\usepackage{contest}\n",
        "\\usepackage[LGR,T1]{fontenc}\n\\usepackage{lmodern}\n\\usepackage{contest}\n"
        "\\usepackage[greek]{babel}\n");
    document = replaced(document, first_slot,
        "\\prob{Θέμα 1}\n\nΝα βρείτε το $α + \\beta$.\n\n\\answer{1}{2}{3}{4}{5}\n");
    write_file(scratch.dir / "lgr.tex", document);
    Outcome const made = run(scratch.dir, { "pdflatex", "-interaction=nonstopmode", "lgr.tex" });
    EXPECT_EQ(made.status, 0) << made.out;
    std::string const log = read_file(scratch.dir / "lgr.log");
    EXPECT_NE(log.find("Command \\textalpha invalid in math mode"), std::string::npos) << log;
    std::string const set = without_white_space(page_text(scratch.dir, "lgr.pdf", "-raw", 1, 1));
    for (char const* read : { "(Α)1(Β)2", "(Δ)4(Ε)5", "Ναβρείτετοa+β." })
        EXPECT_NE(set.find(read), std::string::npos) << "no " << read << " in " << set;
    EXPECT_EQ(set.find("(C)"), std::string::npos) << set;
    EXPECT_EQ(set.find("(Γ)"), std::string::npos) << set;
}

Script const russian {
    "olimpiada",
    R"(\newcommand{\answer}[5]{\vspace{0.2cm}$\textbf{(А)}\ #1 \qquad\textbf{(Б)}\ #2 \qquad\textbf{(В)}\ #3 \qquad\textbf{(Г)}\ #4 \qquad\textbf{(Д)}\ #5$})",
    "latexmk -xelatex olimpiada.tex",
    0x400,
    0x4ff,
    { "Олимпиада «Весенний турнир» — 2026", "Задачи 1–4", "Задачи 5–10", "Задача 1", "Задача 10",
        "Решение" },
    "(А) 3 (Б) 7 (В) 10 (Г) 13 (Д) 22",
    "Рис. 1",
    "",
    { "CMUSerif-Roman", "CMUSerif-Bold", "CMUSerif-Italic", "CMUSansSerif-Bold" },
    "Задач",
};

Script const greek {
    "diagonismos",
    R"(\newcommand{\answer}[5]{\vspace{0.2cm}$\textbf{(Α)}\ #1 \qquad\textbf{(Β)}\ #2 \qquad\textbf{(Γ)}\ #3 \qquad\textbf{(Δ)}\ #4 \qquad\textbf{(Ε)}\ #5$})",
    "latexmk -xelatex diagonismos.tex",
    0x370,
    0x3ff,
    { "Μαθηματικός Διαγωνισμός Γυμνασίων — 2026", "Θέματα 1–4", "Θέματα 5–10", "Θέμα 1", "Θέμα 10",
        "Λύση" },
    "(Α) 3 (Β) 7 (Γ) 10 (Δ) 13 (Ε) 22",
    "Σχήμα 1",
    "Αγ",
    { "CMUSerif-Roman", "CMUSerif-Bold", "CMUSerif-Italic", "CMUSansSerif-Bold",
        // the answer the key marks in typed letters
        "CMUSerif-BoldItalic" },
    "Θέμα",
};

} // namespace

std::vector<Row> guide_cyrillic_greek_rows()
{
    char const* const typeset_with_the_lines
        = "typeset with the section's lines by their row, which runs this command";
    return {
        { "RussianPackages", "docs/guide.md",
            "sudo apt-get install --no-install-recommends texlive-lang-cyrillic", installs },
        { "RussianCommand", "docs/guide.md", russian.command, nullptr, typeset_with_the_lines },
        { "RussianLines", "docs/guide.md", "\\usepackage[russian]{babel}",
            [](Block const& block) {
                typesets_the_paper(block, russian,
                    { { "NoRussian", "\\usepackage[russian]{babel}", nullptr, "[hyphenation]" } });
                other_cyrillic_languages(block);
                the_figures_tex(block, russian);
                russian_under_pdflatex();
            },
            nullptr, false, true },
        { "RussianAnswerLine", "docs/guide.md", russian.answer_line, nullptr,
            "typeset with the section's lines by RussianLines" },
        { "GreekPackages", "docs/guide.md",
            "sudo apt-get install --no-install-recommends texlive-lang-greek", installs },
        { "GreekCommand", "docs/guide.md", greek.command, nullptr, typeset_with_the_lines },
        { "GreekLines", "docs/guide.md", "\\usepackage[greek]{babel}",
            [](Block const& block) {
                typesets_the_paper(block, greek,
                    { { "NoGreek", "\\usepackage[greek]{babel}", nullptr, "[hyphenation]" },
                        { "NoGreekInFormulas", "\\DeclareSymbolFont{greekletters}", nullptr,
                            "[missing]" },
                        { "GreekInFormulasNeverBold",
                            "\\SetSymbolFont{greekletters}{bold}{TU}{\\rmdefault}{\\bfdefault}{it}",
                            "", "no CMUSerif-BoldItalic" },
                        { "NoGreekInFiguresFormulas", "texpreamble(\"\\DeclareSymbolFont", nullptr,
                            "[figure formula]" } });
                greek_under_pdflatex();
            },
            nullptr, false, true },
        { "GreekAnswerLine", "docs/guide.md", greek.answer_line, nullptr,
            "typeset with the section's lines by GreekLines" },
    };
}

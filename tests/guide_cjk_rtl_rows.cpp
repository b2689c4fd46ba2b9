// The rows of the guide's sections for writers in Chinese (with Japanese and
// Korean), in Persian (with Arabic) and in Vietnamese: each paper typeset
// with its section's lines, the guide's general lines beside them, and
// judged on the page; each line left out must fail the check of what it
// gives.

#include "docs.hpp"

#include <future>
#include <map>
#include <set>

namespace {

// A writer's booklet in a language: its title, first round heading and
// first problem, whose figure has a label in the language and whose
// solution is headed in it.
struct Booklet {
    std::string title, round, problem, statement, label, solution;
    std::string face; // the label's font in the figure, as pdffonts names it: the text's
};

// The booklet with the lines given after \usepackage{contest}, the title
// line of Engines above them, typeset by the section's one command in a
// folder of its own, the paper named as the command names it. What is
// wrong on the page, each with its tag in brackets, or "".
std::string wrong_with(
    Booklet const& booklet, std::string const& lines, std::string const& block_text)
{
    std::string const command = std::regex_replace(block_text, std::regex(R"(\s+$)"), "");
    std::string const paper = command.substr(command.rfind(' ') + 1);
    std::string const job = paper.substr(0, paper.size() - 4);
    Scratch scratch;
    paper_folder(scratch.dir);
    std::string document = read_file(scratch.dir / "yea.tex");
    document = replaced(document, "\\usepackage{contest}\n",
        "\\usepackage{contest}\n"
            + guide_block("\\PassOptionsToPackage{no-math}{fontspec}\\usepackage{fontspec}").text
            + lines);
    document = replaced(
        document, "\\begin{document}\n", "\\begin{document}\n\\titulate{" + booklet.title + "}\n");
    document
        = replaced(document, "\\roundheader{Problems 1-5}", "\\roundheader{" + booklet.round + "}");
    document = replaced(document, first_slot,
        "\\prob{" + booklet.problem + "}\n\n" + booklet.statement
            + "\n\n\\begin{asy}\ndraw(unitcircle); label(\"" + booklet.label
            + "\", (0,-1.3));\n\\end{asy}\n\n\\answer{1}{2}{3}{4}{5}\n\n\\sol\n" + booklet.statement
            + "\n");
    write_file(scratch.dir / paper, document);
    Outcome const made = sh(scratch.dir, "env -u DISPLAY " + command + " </dev/null");
    std::string const log
        = fs::exists(scratch.dir / (job + ".log")) ? read_file(scratch.dir / (job + ".log")) : "";
    if (made.status != 0 || !fs::exists(scratch.dir / (job + ".pdf")))
        return "[stopped] status " + std::to_string(made.status) + ": " + first_error(log) + "\n";
    std::string wrong;
    std::smatch missing;
    if (std::regex_search(log, missing, std::regex("Missing character[^\n]*")))
        wrong += "[missing] " + missing[0].str() + "\n";
    std::string const page = seen(text_of(scratch.dir, job + ".pdf"));
    std::string const lost = lost_from(page,
        { booklet.title, booklet.round, booklet.problem, booklet.statement, booklet.solution });
    if (!lost.empty())
        wrong += "[text] not on the page: " + lost + "\n";
    if (!fs::exists(scratch.dir / (job + "-1.pdf")))
        return wrong + "[figure] not drawn\n";
    // The label's characters in the figure itself, which its own TeX run
    // sets, and the label whole on the page.
    std::string const figure = text_of(scratch.dir, job + "-1.pdf");
    if (!lost_from(figure, { booklet.label }).empty()
        || page.find(seen(booklet.label)) == std::string::npos)
        wrong += "[figure label] the figure reads " + figure + "\n";
    std::string const fonts = fonts_of(scratch.dir, job + "-1.pdf");
    if (fonts.find("+" + booklet.face) == std::string::npos)
        wrong += "[figure font] the label is not in " + booklet.face + ":\n" + fonts;
    if (page.find(seen(booklet.solution)) == std::string::npos
        || page.find("Solution") != std::string::npos)
        wrong += "[solution] the solution is not headed " + booklet.solution + "\n";
    return wrong;
}

// The booklet typeset with the section's lines, and with each mutation of
// them, side by side: whole with the lines, and each mutation failing the
// check it names.
void judge_booklet(Booklet const& booklet, std::string const& lines, std::string const& command,
    std::vector<Mutation> const& mutations)
{
    std::vector<std::future<std::string>> runs;
    runs.push_back(
        std::async(std::launch::async, [&] { return wrong_with(booklet, lines, command); }));
    for (Mutation const& mutation : mutations) {
        std::string const changed = mutated(lines, mutation);
        runs.push_back(std::async(std::launch::async,
            [&booklet, changed, &command] { return wrong_with(booklet, changed, command); }));
    }
    EXPECT_EQ(runs[0].get(), "") << "with the lines, by " << command;
    for (std::size_t i = 0; i < mutations.size(); ++i) {
        std::string const wrong = runs[i + 1].get();
        EXPECT_NE(wrong.find(mutations[i].caught_by), std::string::npos)
            << mutations[i].name << ", by " << command << ": no failure names "
            << mutations[i].caught_by << ":\n"
            << wrong;
    }
}

// The line that the Japanese, Korean and Vietnamese sections give for the
// solution's heading left out, and their line for the figures' TeX without
// its LuaLaTeX, which leaves the labels to pdfLaTeX: it stops on them, or
// (Korean, with kotex) sets them in a font that is not the text's.
Mutation const english_heading { "EnglishSolutionHeading", "\\renewcommand{\\sol}", nullptr,
    "[solution]" };
Mutation figures_by_pdflatex(char const* caught_by)
{
    return { "FiguresByPdfLaTeX", "\\begin{asydef}\nsettings.tex=\"lualatex\";",
        "\\begin{asydef}\n", caught_by };
}

// The Japanese and Korean sections' one command.
char const lualatex_command[] = "latexmk -lualatex yea.tex";

Booklet const japanese { "日本数学オリンピック予選", "第1問〜第5問", "第1問",
    "図のように、三角形ABCの面積を求めよ。", "図1", "解答", "HaranoAjiMincho-Regular" };
Booklet const korean { "한국수학올림피아드 1차 시험", "문제 1–5", "문제 1",
    "다음 그림에서 삼각형 ABC의 넓이를 구하여라.", "그림 1", "풀이", "UnBatang" };
Booklet const vietnamese { "Kỳ thi học sinh giỏi Toán quốc gia", "Bài 1–5", "Bài 1",
    "Cho tam giác đều ABC có cạnh bằng 3. Tính diện tích của nó.", "Hình 2: tam giác đều",
    "Lời giải", "LMRoman" };

// Where the first line of choices on the page does not read label by label
// in reading order, from the left or from the right, the label and where
// each stands; nothing where it does. pdftotext gives each word of text set
// from the right with its letters in the order they stand, right to left.
std::string choices_out_of_order(fs::path const& dir, std::string const& pdf, int page,
    std::vector<char const*> const& labels, bool right_to_left)
{
    std::string const boxes = page_text(dir, pdf, "-bbox", page, page);
    std::regex const word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" [^>]*>([^<]*)<)re");
    std::vector<double> x(labels.size(), -1);
    std::vector<std::string> mirrored; // "(الف)" as pdftotext gives it, "(فلا)"
    for (std::string const label : labels)
        mirrored.push_back(
            label.front() + reversed(label.substr(1, label.size() - 2)) + label.back());
    // The words with their places, then the line of the first label: the
    // order in which pdftotext lists the words of a line is not theirs.
    struct Word {
        double x, y;
        std::string text;
    };
    std::vector<Word> words;
    for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word);
         at != std::sregex_iterator(); ++at)
        words.push_back({ std::stod((*at)[1]), std::stod((*at)[2]), seen((*at)[3]) });
    auto is_label = [&](Word const& word, std::size_t i) {
        return word.text == seen(labels[i]) || (right_to_left && word.text == seen(mirrored[i]));
    };
    auto const first = std::find_if(
        words.begin(), words.end(), [&](Word const& word) { return is_label(word, 0); });
    for (Word const& word : words)
        for (std::size_t i = 0; i < labels.size(); ++i)
            if (first != words.end() && std::abs(word.y - first->y) < 1 && is_label(word, i)
                && x[i] < 0)
                x[i] = word.x;
    std::string order;
    bool ordered = x[0] >= 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        order += std::string(labels[i]) + " at " + std::to_string(int(x[i])) + "; ";
        if (i > 0)
            ordered = ordered && x[i] >= 0 && (right_to_left ? x[i] < x[i - 1] : x[i] > x[i - 1]);
    }
    return ordered ? "" : order;
}

// A paper of the fixtures in a script, as its section sets it.
struct Paper {
    char const* fixture; // in tests/fixtures
    char const* lines; // the first line of the section's lines
    char const* answer_line; // the first line of the section's line 4, or nullptr
    char const* title;
    char const* round;
    char const* problem; // how every problem heading starts
    std::vector<char const*> labels; // the figure's
    std::vector<char const*> choices; // the labels of the choices, in reading order
    bool right_to_left;
    char const* italic; // the font that \emph takes with \normalem, as pdffonts names it
    char const* solution; // \sol's heading
};

Paper const chinese {
    "chinese-paper.tex",
    "\\PassOptionsToPackage{no-math}{fontspec}",
    nullptr,
    "2026年全国高中数学联赛（省赛区）",
    "第一试　选择题（第1–6题）",
    "第",
    { "甲", "乙", "丙" },
    { "(A)", "(B)", "(C)", "(D)" },
    false,
    "FandolKai",
    "解答",
};

Paper const persian {
    "persian-paper.tex",
    "\\usepackage{xepersian}",
    "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(الف)}\\ ${#1}$\\qquad\\textbf{(ب)}\\ "
    "${#2}$\\qquad\\textbf{(ج)}\\ ${#3}$\\qquad\\textbf{(د)}\\ ${#4}$\\qquad\\textbf{(ه)}\\ ${#5}$\\par}",
    "سی‌وچهارمین المپیاد ریاضی ایران",
    "پرسش‌های ۱ تا ۶",
    "پرسش",
    { "دایره", "مربع" },
    { "(الف)", "(ب)", "(ج)", "(د)", "(ه)" },
    true,
    "FreeFarsi-Italic",
    "حل",
};

// The guide's general lines that real material takes: italics, problems
// kept whole and black figures, by the first lines of their blocks.
char const* const general_lines[] = {
    "\\normalem",
    "\\newif\\ifprobopen \\newsavebox\\probbox",
    "\\begin{asydef}\npathpen = black;",
};

// The paper with the section's lines as given, the general lines and the
// section's line 4 (as given), typeset as the section says; each failure
// starts with what it catches, in brackets, which the tables of mutations
// name.
void judge_paper(Paper const& paper, std::string const& lines, std::string const& answer_line,
    std::vector<std::string> const& general)
{
    Scratch scratch;
    fs::path const& dir = scratch.dir;
    paper_folder(dir);
    std::string const source = read_file(fs::path(FIXTURES_DIR) / paper.fixture);
    std::string document = source;
    Block section = block("docs/guide.md", paper.lines);
    section.text = lines;
    document = with_preamble(document, section);
    for (std::string const& start : general)
        document = replaced(document, lines, lines + guide_block(start).text);
    if (!answer_line.empty()) {
        Block line;
        line.text = answer_line;
        document = with_answer_line(document, line);
    }
    write_file(dir / "paper.tex", document);
    Outcome const made = run(dir,
        { "env", "-u", "DISPLAY", "latexmk", "-xelatex", "-interaction=nonstopmode", "paper.tex" });
    if (stopped(dir, made, "paper"))
        return;
    expect_nothing_lost_in(read_file(dir / "paper.log"));

    // Every character of the script on the page, as a reader copies it, but
    // the marks above and below Arabic letters (lost_from says why).
    std::string const page = seen(page_text(dir, "paper.pdf"));
    std::set<char32_t> written;
    std::istringstream source_lines(source);
    for (std::string line; std::getline(source_lines, line);)
        if (!line.starts_with("%"))
            for (char32_t c : characters(seen(line)))
                if (c > 0x7f)
                    written.insert(c);
    std::set<char32_t> const on_page = [&] {
        std::vector<char32_t> all = characters(page);
        return std::set<char32_t>(all.begin(), all.end());
    }();
    std::string lost;
    for (char32_t c : written)
        if (!on_page.contains(c))
            lost += utf8(c);
    EXPECT_EQ(lost, "") << "[text] of the " << written.size() << " characters of " << paper.fixture
                        << " beyond ASCII, these are not on the page";

    // The title on the first page, the round's heading on the second.
    EXPECT_NE(
        seen(page_text(dir, "paper.pdf", "", 1, 1)).find(seen(paper.title)), std::string::npos)
        << "[titles] the first page has no " << paper.title;
    EXPECT_NE(
        seen(page_text(dir, "paper.pdf", "", 2, 2)).find(seen(paper.round)), std::string::npos)
        << "[titles] the second page has no " << paper.round;

    // The figure drawn, and its labels in it: each once more on the page
    // than the words outside the figure hold it.
    std::string const words = seen(std::regex_replace(
        source, std::regex(R"(\\begin\{asy\}[^]*?\\end\{asy\}|(^|\n)%[^\n]*)"), ""));
    EXPECT_TRUE(fs::exists(dir / "paper-1.pdf")) << "[figure] the figure is not drawn";
    for (char const* label : paper.labels)
        EXPECT_EQ(times_found(page, seen(label)), times_found(words, seen(label)) + 1)
            << "[figure] the figure's label " << label << " is not on the page";

    // The fixture's one \sol headed in the language: its word once more on
    // the page than the fixture's words hold it, and no English heading.
    EXPECT_EQ(times_found(page, seen(paper.solution)), times_found(words, seen(paper.solution)) + 1)
        << "[solution] the solution's heading is not " << paper.solution;
    EXPECT_EQ(page.find("Solution"), std::string::npos) << "[solution] the heading is in English";

    std::string const order
        = choices_out_of_order(dir, "paper.pdf", 2, paper.choices, paper.right_to_left);
    EXPECT_EQ(order, "") << "[choices] the first line of choices does not read "
                         << (paper.right_to_left ? "from the right" : "from the left");

    // The general lines at work: \emph in italics, every page after the
    // title's beginning with a heading, and figures black.
    std::string const fonts = run(dir, { "pdffonts", "paper.pdf" }).out;
    EXPECT_NE(fonts.find(paper.italic), std::string::npos)
        << "[italics] \\emph is not in " << paper.italic << ":\n"
        << fonts;
    std::vector<std::string> const first = first_lines(dir, "paper.pdf");
    for (std::size_t at = 1; at < first.size(); ++at) {
        std::string const line = seen(first[at]);
        EXPECT_TRUE(line.starts_with(seen(paper.problem)) || line.starts_with(seen(paper.round)))
            << "[whole] page " << at + 1 << " begins inside a problem: " << first[at];
    }
    EXPECT_EQ(vivid_pixels(dir, "paper.pdf"), 0)
        << "[black] the figure is in colour: " << vivid_found(dir, "paper.pdf");
}

// Whether judging the paper so fails, with a failure that names the
// behaviour.
testing::AssertionResult fails_with(Paper const& paper, std::string const& lines,
    std::string const& answer_line, std::vector<std::string> const& general,
    std::string const& behaviour)
{
    return fails_naming([&] { judge_paper(paper, lines, answer_line, general); }, behaviour);
}

void skip_without_the_language(std::vector<char const*> const& files)
{
    for (char const* file : files) {
        if (run(SOURCE_DIR, { "kpsewhich", file }).out.empty())
            SKIP_OR_FAIL(file << " is not installed (script/setup tex installs it)");
    }
}

// The paper typeset whole with all its lines; then each line left out, the
// section's and the general ones, and the section's line 4 put back to
// booklet's, each failing the check of what it gives.
void judge_with_mutations(Paper const& paper, Block const& lines,
    std::vector<Mutation> const& mutations, char const* answer_caught_by)
{
    std::vector<std::string> const general(std::begin(general_lines), std::end(general_lines));
    std::string const answer_line
        = paper.answer_line != nullptr ? block("docs/guide.md", paper.answer_line).text : "";
    judge_paper(paper, lines.text, answer_line, general);
    for (Mutation const& mutation : mutations) {
        EXPECT_TRUE(fails_with(
            paper, mutated(lines.text, mutation), answer_line, general, mutation.caught_by))
            << mutation.name;
    }
    for (std::size_t i = 0; i < general.size(); ++i) {
        std::vector<std::string> fewer = general;
        fewer.erase(fewer.begin() + i);
        char const* const caught_by[] = { "[italics]", "[whole]", "[black]" };
        EXPECT_TRUE(fails_with(paper, lines.text, answer_line, fewer, caught_by[i]))
            << "left out: " << general[i];
    }
    if (answer_caught_by != nullptr) {
        EXPECT_TRUE(fails_with(paper, lines.text, "", general, answer_caught_by))
            << "booklet's line 4 in place of the section's";
    }
}

// A fresh booklet whose title, first round heading and first problem are in
// the language, with the line added where the text says, typeset by the
// engine. Gives what is lost: the characters not on the page, the title,
// a missing character in the log; nothing where all is whole.
std::string typeset_in_the_language(Block const& lines, std::string const& engine,
    std::string const& title, std::string const& round, std::string const& slot,
    std::string const& fallback = "")
{
    Scratch scratch;
    std::string document = with_preamble(fresh_document(scratch.dir),
        block("docs/guide.md",
            "\\PassOptionsToPackage{no-math}{fontspec}\\usepackage{fontspec}\\renewfontfamily"
            "\\alegreyafont{Alegreya}[Extension=.otf,UprightFont=*-Regular,BoldFont=*-Bold,"
            "ItalicFont=*-Italic,BoldItalicFont=*-BoldItalic,Ligatures=TeX]"));
    if (!lines.text.empty())
        document = with_preamble(document, lines);
    document = replaced(
        document, "\\begin{document}\n", "\\begin{document}\n\\titulate{" + title + "}\n");
    document = replaced(document, "\\roundheader{Problems 1-5}", "\\roundheader{" + round + "}");
    document = replaced(document, first_slot, slot);
    write_file(scratch.dir / "doc.tex", document);
    std::string const log = typeset(scratch.dir, engine, "doc", "doc.tex", fallback);
    std::string const page = seen(page_text(scratch.dir, "doc.pdf"));
    std::string lost = lost_from(page, { title, round, slot });
    if (page.find(seen(title)) == std::string::npos)
        lost += " and the title";
    if (log.find("Missing character") != std::string::npos)
        lost += " and a missing character in the log";
    return lost;
}

// A fresh booklet with the Persian section's lines and the answer line in
// place of line 4, its title, first round and first problem in the
// language, the other 24 slots left empty as booklet writes them, typeset
// by XeLaTeX: every letter on the page, and the first problem's choices
// from the right.
void typesets_from_the_right(Block const& answer, std::string const& title,
    std::string const& round, std::string const& slot, std::vector<char const*> const& labels)
{
    Scratch scratch;
    std::string document = with_preamble(fresh_document(scratch.dir), guide_block(persian.lines));
    document = with_answer_line(document, answer);
    document = replaced(
        document, "\\begin{document}\n", "\\begin{document}\n\\titulate{" + title + "}\n");
    document = replaced(document, "\\roundheader{Problems 1-5}", "\\roundheader{" + round + "}");
    document = replaced(document, first_slot, slot);
    write_file(scratch.dir / "doc.tex", document);
    std::string const log = typeset(scratch.dir, "xelatex", "doc", "doc.tex");
    EXPECT_EQ(log.find("Missing character"), std::string::npos);
    EXPECT_EQ(lost_from(page_text(scratch.dir, "doc.pdf"), { title, round, slot }), "");
    EXPECT_EQ(choices_out_of_order(scratch.dir, "doc.pdf", 2, labels, true), "");
}

// A Persian key's marked answers: each in bold and in the heading colour
// with the section's line for them; those that the package's \ansbold stops
// on or leaves unbold, so without it. A marked digit alone is drawn at 200
// dots an inch, for enough of its pixels to count.
void persian_answers_marked(Block const& line)
{
    Scratch scratch;
    std::string const plain
        = with_preamble(fresh_document(scratch.dir), guide_block(persian.lines));
    // The preamble and one sentence, with no heading to take the colour.
    auto with_answer = [&](std::string const& answer, bool with_line) {
        std::string const document = with_line ? with_preamble(plain, line) : plain;
        std::string const begin = "\\begin{document}\n";
        return document.substr(0, document.find(begin) + begin.size()) + "پاسخ " + answer
            + " است.\n\\end{document}\n";
    };
    judge_marked_answers(scratch.dir,
        {
            { "AOne", "$\\ansbold{6}$", false },
            { "ATextStyleFraction", "$\\ansbold{\\tfrac12}$", false },
            { "ADisplayStyleFraction", "$\\ansbold{\\dfrac34}$", false },
            { "ABinomial", "$\\ansbold{\\binom52}$", false },
            { "Degrees", "$\\ansbold{90^\\circ}$", true },
            { "ARoot", "$\\ansbold{\\sqrt2}$", false },
            { "ANegativeNumber", "$\\ansbold{-3}$", false },
            { "AChoiceWithItsValue", "$\\ansbold{\\textbf{(ب)}\\ 12}$", false },
            { "Words", "$\\ansbold{\\text{گنگ است}}$", true },
            { "InALineOfText", "\\ansbold{\\text{گنگ است}}", true },
        },
        { "xelatex", with_answer,
            [](fs::path const& dir, std::string const& pdf) {
                return pixels_in(dir, pdf, heading_colour(), 200);
            },
            20, std::regex(R"(\+(CMBX|CMMIB|MnSymbol-Bold|FreeFarsi-Bold)[0-9]* )") });
}

} // namespace

std::vector<Row> guide_cjk_rtl_rows()
{
    return {
        // A Vietnamese booklet by the section's command under XeLaTeX and
        // LuaLaTeX: every letter on the page, the figure's label in
        // Vietnamese, the solution headed "Lời giải"; the heading's line
        // left out fails under both, the figures' lines under LuaLaTeX, and
        // under XeLaTeX the figures need them not, as the section says.
        { "VietnameseLines", "docs/guide.md", "\\renewcommand{\\sol}{\\undsec{Lời giải} \\\\}",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "xelatex", "lualatex", "asy", "pdftotext");
                std::string const command = guide_block("latexmk -xelatex dethi.tex").text;
                std::string const figures
                    = "\\begin{asydef}\nsettings.tex=\"lualatex\";\n\\end{asydef}\n";
                judge_booklet(vietnamese, block.text, command, { english_heading });
                judge_booklet(vietnamese, block.text, replaced(command, "-xelatex", "-lualatex"),
                    { english_heading, figures_by_pdflatex("[stopped]") });
                EXPECT_EQ(wrong_with(vietnamese, replaced(block.text, figures, ""), command), "")
                    << "under XeLaTeX the figures need the lines";
            } },
        { "VietnameseCommand", "docs/guide.md", "latexmk -xelatex dethi.tex", nullptr,
            "run with the section's lines by VietnameseLines, under XeLaTeX and, with -lualatex, "
            "LuaLaTeX" },
        { "ChineseInstall", "docs/guide.md",
            "sudo apt-get install --no-install-recommends texlive-lang-chinese", installs, nullptr,
            false, true },
        // The Chinese paper whole on the page with the lines, and each line
        // left out failing what it gives.
        { "ChineseLines", "docs/guide.md",
            "\\PassOptionsToPackage{no-math}{fontspec}\n\\usepackage{ctex}",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "xelatex", "asy", "pdftotext", "pdffonts", "pdftoppm");
                skip_without_the_language({ "ctex.sty" });
                judge_with_mutations(chinese, block,
                    {
                        { "NoNoMath", "\\PassOptionsToPackage{no-math}{fontspec}", nullptr,
                            "Command `\\mathdollar' already defined" },
                        { "NoCtex", "\\usepackage{ctex}", nullptr, "[text]" },
                        { "TitlesInTheBodyFont", "\\renewfontfamily\\alegreyafont", nullptr,
                            "[font]" },
                        { "EnglishSolutionHeading", "\\renewcommand{\\sol}", nullptr,
                            "[solution]" },
                        { "NoAsydefBegun", "\\begin{asydef}", nullptr, "[stopped]" },
                        { "NoCtexInFigures", "texpreamble", nullptr, "[figure]" },
                        { "NoAsydefEnded", "\\end{asydef}", nullptr, "[stopped]" },
                    },
                    nullptr);
            },
            nullptr, false, true },
        { "ChineseCommand", "docs/guide.md", "latexmk -xelatex yea.tex",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "xelatex", "asy", "pdftotext");
                skip_without_the_language({ "ctex.sty" });
                Scratch scratch;
                paper_folder(scratch.dir);
                write_file(scratch.dir / "yea.tex",
                    with_preamble(read_file(fs::path(FIXTURES_DIR) / "chinese-paper.tex"),
                        guide_block(
                            "\\PassOptionsToPackage{no-math}{fontspec}\n\\usepackage{ctex}")));
                Outcome const made
                    = sh(scratch.dir, "env -u DISPLAY " + block.text + " </dev/null");
                EXPECT_EQ(made.status, 0) << made.out;
                EXPECT_TRUE(fs::exists(scratch.dir / "yea-1.pdf"));
                EXPECT_NE(seen(text_of(scratch.dir, "yea.pdf")).find("甲、乙两地相距120千米"),
                    std::string::npos);
            },
            nullptr, false, true },
        // Japanese under LuaLaTeX with the lines: title, round and problem
        // whole, and without them not; with the section's one command, the
        // figure's label in Japanese and the solution headed in it, each of
        // those lines left out failing what it gives.
        { "JapaneseLine", "docs/guide.md", "\\usepackage{luatexja}",
            [](Block const& block) {
                NEED_TOOLS("lualatex", "pdftotext");
                skip_without_the_language({ "luatexja.sty" });
                std::string const slot
                    = "\\prob{第1問}\n\n図のように、三角形ABCの面積を求めよ。"
                      "ただし、辺の長さは$3$とする。\n\n\\answer{1}{2}{3}{4}{5}\n";
                EXPECT_EQ(typeset_in_the_language(
                              block, "lualatex", "日本数学オリンピック予選", "第1問〜第5問", slot),
                    "");
                EXPECT_NE(typeset_in_the_language(Block {}, "lualatex", "日本数学オリンピック予選",
                              "第1問〜第5問", slot),
                    "")
                    << "without the line the Japanese is whole: the case shows nothing";
                judge_booklet(japanese, block.text, guide_block(lualatex_command).text,
                    { english_heading, figures_by_pdflatex("[stopped]"),
                        { "NoLuatexjaInFigures", " texpreamble(\"\\usepackage{luatexja}\");", "",
                            "[figure label]" } });
            },
            nullptr, false, true },
        // Korean under LuaLaTeX with the lines; without either of the first
        // two, not; the figure's label and the solution's heading as for
        // Japanese.
        { "KoreanLines", "docs/guide.md",
            "\\PassOptionsToPackage{no-math}{fontspec}\n\\usepackage{kotex}",
            [](Block const& block) {
                NEED_TOOLS("lualatex", "pdftotext");
                skip_without_the_language({ "kotex.sty" });
                std::string const slot
                    = "\\prob{문제 1}\n\n다음 그림에서 삼각형 ABC의 넓이를 구하여라. "
                      "단, 변의 길이는 $3$이다.\n\n\\answer{1}{2}{3}{4}{5}\n";
                auto korean = [&](std::string const& lines) {
                    Block changed = block;
                    changed.text = lines;
                    return typeset_in_the_language(
                        changed, "lualatex", "한국수학올림피아드 1차 시험", "문제 1–5", slot);
                };
                EXPECT_EQ(korean(block.text), "");
                // Left out, kotex leaves the Korean out; the no-math line,
                // the run stops, which typeset reports: caught, not reported.
                EXPECT_NE(korean(left_out(block.text, "\\usepackage{kotex}")), "");
                EXPECT_TRUE(
                    fails_naming([&] { korean(left_out(block.text, "\\PassOptionsToPackage")); },
                        "Command `\\mathdollar' already defined"));
                judge_booklet(::korean, block.text, guide_block(lualatex_command).text,
                    { english_heading, figures_by_pdflatex("[figure font]"),
                        { "NoKotexInFigures", " texpreamble(\"\\usepackage{kotex}\");", "",
                            "[figure label]" },
                        { "NoFiguresLines",
                            "\\begin{asydef}\nsettings.tex=\"lualatex\"; "
                            "texpreamble(\"\\usepackage{kotex}\");\n\\end{asydef}\n",
                            "", "[stopped]" } });
            },
            nullptr, false, true },
        { "JapaneseAndKoreanCommand", "docs/guide.md", lualatex_command, nullptr,
            "run with each section's lines by JapaneseLine and KoreanLines" },
        { "PersianInstall", "docs/guide.md",
            "sudo apt-get install --no-install-recommends texlive-lang-arabic fonts-freefarsi",
            installs, nullptr, false, true },
        // The Persian paper whole on the page with the lines and the answer
        // line, and each line left out failing what it gives.
        { "PersianLines", "docs/guide.md", "\\usepackage{xepersian}",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "xelatex", "asy", "pdftotext", "pdffonts", "pdftoppm");
                skip_without_the_language({ "xepersian.sty", "FreeFarsi.ttf" });
                judge_with_mutations(persian, block,
                    {
                        { "NoXepersian", "\\usepackage{xepersian}", nullptr, "[stopped]" },
                        { "NoTextFont", "\\settextfont{FreeFarsi}", nullptr,
                            "You have not specified any font" },
                        { "NoSansFont", "\\setsansfont", nullptr, "[missing]" },
                        { "TitlesInAlegreya", "\\DeclareRobustCommand{\\alegreyafont}", nullptr,
                            "[titles]" },
                        { "EnglishSolutionHeading", "\\renewcommand{\\sol}", nullptr,
                            "[solution]" },
                        { "NoAsydefBegun", "\\begin{asydef}", nullptr, "[stopped]" },
                        { "NoFontInFigures", "texpreamble", nullptr, "[figure]" },
                        { "NoAsydefEnded", "\\end{asydef}", nullptr, "[stopped]" },
                    },
                    "[choices]");
            },
            nullptr, false, true },
        // The answer lines from the right in a booklet whose other slots are
        // empty, Persian and Arabic; the Persian paper also takes its line.
        { "PersianAnswerLine", "docs/guide.md", persian.answer_line,
            [](Block const& block) {
                NEED_TOOLS("xelatex", "pdftotext");
                skip_without_the_language({ "xepersian.sty", "FreeFarsi.ttf" });
                typesets_from_the_right(block,
                    "سی‌وچهارمین المپیاد ریاضی ایران",
                    "پرسش‌های ۱ تا ۵",
                    "\\prob{پرسش ۱}\n\nمجموع رقم‌های عدد $2^{10}$ چند است؟\n\n\\answer{5}{6}{7}{8}{9}\n",
                    persian.choices);
            },
            nullptr, false, true },
        { "PersianAnswerMarked", "docs/guide.md",
            "\\newcommand{\\ansboldas}[2]{\\hbox{\\bfseries\\boldmath$#1#2$}} "
            "\\renewcommand{\\ansbold}[1]{\\ensuremath{{\\color{\\sectioncolor}"
            "\\mathpalette\\ansboldas{#1}}}}",
            [](Block const& block) {
                NEED_TOOLS("xelatex", "pdffonts", "pdftoppm");
                skip_without_the_language({ "xepersian.sty", "FreeFarsi.ttf" });
                persian_answers_marked(block);
            },
            nullptr, false, true },
        { "ArabicAnswerLine", "docs/guide.md",
            "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(أ)}\\ ${#1}$\\qquad\\textbf{(ب)}\\ "
            "${#2}$\\qquad\\textbf{(ج)}\\ ${#3}$\\qquad\\textbf{(د)}\\ ${#4}$\\qquad\\textbf{(هـ)}\\ "
            "${#5}$\\par}",
            [](Block const& block) {
                NEED_TOOLS("xelatex", "pdftotext");
                skip_without_the_language({ "xepersian.sty", "FreeFarsi.ttf" });
                typesets_from_the_right(block, "الأولمبياد العربي للرياضيات", "المسائل ١ إلى ٥",
                    "\\prob{المسألة ١}\n\nما أصغر عدد صحيح موجب $n$ بحيث يكون $n^2+n+41$ عددًا غير "
                    "أولي؟\n\n\\answer{10}{20}{39}{40}{41}\n",
                    { "(أ)", "(ب)", "(ج)", "(د)", "(هـ)" });
            },
            nullptr, false, true },
    };
}

// The blocks of docs/guide.md, the writer's guide: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

#include <cstdint>
#include <future>

namespace {

// The first lines of the guide's blocks that other rows add to a document.
char const any_answer_line[]
    = R"(\newcommand{\ansboldas}[2]{\hbox{\color{\sectioncolor}\bfseries\boldmath$#1#2$}} \renewcommand{\ansbold}[1]{\ensuremath{\mathpalette\ansboldas{#1}}})";
char const keep_whole_line[]
    = R"(\newif\ifprobopen \newsavebox\probbox \newcommand\probnotes{} \newcommand\closeprob{\ifprobopen\ifnum\currentgrouplevel=\problevel\relax\par\egroup\ifdim\ht\probbox>\textheight\unvbox\probbox\else\box\probbox\probnotes\fi\gdef\probnotes{}\fi\fi} \let\contestprob\prob \renewcommand\prob[1]{\closeprob\par\setbox\probbox\vbox\bgroup\probopentrue\edef\problevel{\the\currentgrouplevel}\contestprob{#1}})";
char const engines_title_line[]
    = R"(\PassOptionsToPackage{no-math}{fontspec}\usepackage{fontspec}\renewfontfamily\alegreyafont{Alegreya}[Extension=.otf,UprightFont=*-Regular,BoldFont=*-Bold,ItalicFont=*-Italic,BoldItalicFont=*-BoldItalic,Ligatures=TeX])";
char const solution_list_line[]
    = R"(\AtBeginDocument{\let\contestsolution\sol \renewcommand{\sol}{\contestsolution\unpenalty\unskip\unpenalty\par}})";
// A section's \sol line, as the sections for other languages write theirs
// (in English, for pdfLaTeX), which a writer may put below the guide's other
// lines.
char const sections_solution_line[] = "\\renewcommand{\\sol}{\\undsec{Solution} \\\\}\n";

// A fresh booklet whose preamble has the line that marks any answer and
// the key's switch, as the guide's key needs them, and whose first slot is
// the given problem.
std::string key_document(fs::path const& dir, std::string const& slot)
{
    std::string document
        = with_preamble(fresh_document(dir), block("docs/guide.md", any_answer_line));
    document = with_preamble(document, block("docs/guide.md", "\\newif\\ifkey"));
    return replaced(document, first_slot, slot);
}

// The guide's problem for the key with its solution, as its block gives it.
std::string key_slot()
{
    return block("docs/guide.md", "\\prob{Problem 1}").text;
}

// How many pixels of a PDF's first page, drawn at 200 dots an inch, are in
// the heading colour, the smoothed edges of a small glyph among them.
int heading_pixels(fs::path const& dir, std::string const& pdf)
{
    return pixels_in(dir, pdf, heading_colour(), 200);
}

// The document's preamble with the given body alone, so that nothing but
// the body is on its page.
std::string alone(std::string const& document, std::string const& body)
{
    std::string const begin = "\\begin{document}\n";
    return document.substr(0, document.find(begin) + begin.size()) + body + "\\end{document}\n";
}

// Each page's text of a PDF in the order it was set, without white space,
// so that a phrase is found whatever the lines it is set on.
std::vector<std::string> pages_of_text(fs::path const& dir, std::string const& pdf)
{
    std::vector<std::string> pages;
    for (int page = 1, count = pages_of(dir, pdf); page <= count; ++page)
        pages.push_back(without_white_space(page_text(dir, pdf, "-raw", page, page)));
    return pages;
}

// The first page (from 1) that holds the phrase, or 0.
int page_with(std::vector<std::string> const& pages, std::string const& phrase)
{
    std::string const wanted = without_white_space(phrase);
    for (std::size_t page = 0; page < pages.size(); ++page)
        if (pages[page].find(wanted) != std::string::npos)
            return int(page) + 1;
    return 0;
}

// How many times the document holds the phrase.
int times_in(std::vector<std::string> const& pages, std::string const& phrase)
{
    std::string const wanted = without_white_space(phrase);
    int count = 0;
    for (std::string const& page : pages)
        for (std::size_t at = page.find(wanted); at != std::string::npos;
             at = page.find(wanted, at + 1))
            ++count;
    return count;
}

// Whether a page begins with the line, as pdftotext -layout sets it.
bool begins_a_page(std::vector<std::string> const& first, std::string const& line)
{
    for (std::string const& text : first)
        if (std::regex_replace(text, std::regex(R"(^[ \f]+| +$)"), "").starts_with(line))
            return true;
    return false;
}

// What the lines that keep each problem whole must keep of what the writer
// wrote, on the key of the fixtures typeset by the engine as the key and as
// the students' version, page by page. Each failure starts with the
// behaviour it catches, in brackets, which the table of mutations below
// names.
void keeps_what_the_writer_wrote(std::string const& lines, std::string const& engine = "pdflatex")
{
    Scratch scratch;
    fresh_document(scratch.dir);
    std::string const key = replaced(read_file(fs::path(FIXTURES_DIR) / "contest-key.tex"),
        "\\usepackage{contest}\n", "\\usepackage{contest}\n" + lines);
    for (bool const is_key : { true, false }) {
        std::string const job = is_key ? "key" : "students";
        write_file(
            scratch.dir / (job + ".tex"), is_key ? key : replaced(key, "\\keytrue", "\\keyfalse"));
        std::string const log = typeset(scratch.dir, engine, job, job + ".tex");
        if (!fs::exists(scratch.dir / (job + ".pdf"))) {
            ADD_FAILURE() << "[stopped] the " << job << " stops: " << first_error(log);
            continue;
        }
        std::vector<std::string> const pages = pages_of_text(scratch.dir, job + ".pdf");
        std::vector<std::string> const first = first_lines(scratch.dir, job + ".pdf");
        std::string const all = [&] {
            std::string text;
            for (std::string const& page : pages)
                text += page;
            return text;
        }();
        std::string const in = " in the " + job + " under " + engine;

        // Short problems share a page: nothing glues one to the next.
        EXPECT_EQ(page_with(pages, "Problem 2"), 1)
            << "[share] Problems 1 and 2 fit on page 1" << in;
        // The writer's own breaks between problems, and the rounds'.
        for (char const* heading : { "Problem 5", "Problem 7", "Problem 8", "Problems 6-10" })
            EXPECT_TRUE(begins_a_page(first, heading))
                << "[page break] " << heading << " does not begin a page" << in;
        EXPECT_NE(page_with(pages, "(A) 40 (B) 50 (C) 60 (D) 70 (E) 80"), 0)
            << "[page break] the last problem is lost" << in;
        // Each note once, with its number, on the page of its mark: notes
        // numbered by LaTeX, with numbers of their own, and marks whose text
        // comes later, in problems and between them. The text before each
        // mark, and the note's number in the key and in the students'
        // version, which has one note fewer: a note lost, set twice, set with
        // another number or garbled ("3]A note.") shows.
        struct Note {
            char const* text;
            char const* before_mark;
            char const* key;
            char const* students;
        };
        std::vector<Note> notes {
            { "Mark it on the answer sheet.", "exactly one right answer.", "9", "9" },
            { "The first two are both 1, and each later one is the sum", "The Fibonacci numbers",
                "1", "1" },
            { "It may jump past X, to a point next to it.", "It never lands on the marked point X.",
                "2", "2" },
            { "A prime has exactly two divisors.", "What is the least prime greater than 90?", "a",
                "a" },
            { "An octagon has eight corners.", "How many diagonals has a convex octagon?", "8",
                "8" },
            { "A phone counts as a calculator.", "No calculators are allowed.", "4", "3" },
            { "Ten factors of two.", "What is 210?", "3", "3" },
            { "No rounding.", "Give it exactly.", "5", "4" },
            { "Seven rows of eight.", "What is 7 ⋅ 8?", "6", "5" },
            { "The passage is made up for this test of long problems.",
                "Line 30 of the passage, which runs on as a long reading passage does, past the "
                "foot of the page.",
                "7", "6" },
        };
        if (is_key)
            notes.push_back({ "A trip is fixed by the places of its four U’s", "126 trips in all.",
                "3", nullptr });
        for (Note const& note : notes) {
            std::string const number = is_key ? note.key : note.students;
            EXPECT_EQ(times_in(pages, number + note.text), 1)
                << "[footnote] " << number << " " << note.text << in;
            EXPECT_EQ(times_in(pages, note.text), 1) << "[footnote] " << note.text << in;
            EXPECT_EQ(
                page_with(pages, number + note.text), page_with(pages, note.before_mark + number))
                << "[footnote] " << number << " " << note.text << " is not on the page of its mark"
                << in;
        }
        // Floats where they stand, caption and all, between statement and choices.
        for (auto const& [statement, caption, choices] :
            { std::tuple("What is the mean score?", "Table 1: Scores of the five teams",
                  "(A) 12 (B) 14 (C) 15"),
                std::tuple(
                    "make the trip?", "Figure 1: The frog’s grid", "(A) 66 (B) 70 (C) 72") }) {
            std::size_t const at = all.find(without_white_space(caption));
            EXPECT_NE(at, std::string::npos) << "[float] no " << caption << in;
            EXPECT_LT(all.find(without_white_space(statement)), at) << "[float] " << caption << in;
            EXPECT_LT(at, all.find(without_white_space(choices))) << "[float] " << caption << in;
            EXPECT_EQ(page_with(pages, caption), page_with(pages, statement))
                << "[float] " << caption << " is not on its problem's page" << in;
        }
        // The table keeps its distance from the statement above it and the
        // choices below it, as a float set in the text does (\intextsep, 12
        // points): in points from the top of its page, where its words
        // stand. The choices' own room alone leaves 9 points. Measured
        // under pdfLaTeX alone: pdftotext's box of a word is its font's,
        // and the OpenType Latin Modern's under LuaLaTeX stand 5 points
        // taller than pdfLaTeX's.
        if (engine == "pdflatex") {
            std::string const boxes = page_text(scratch.dir, job + ".pdf", "-bbox",
                page_with(pages, "Table 1"), page_with(pages, "Table 1"));
            std::regex const word(
                R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)<)re");
            double statement = -1, table = -1, caption = -1, choices = -1;
            for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                 at != std::sregex_iterator() && choices < 0; ++at) {
                std::string const text = (*at)[3];
                if (text == "score?")
                    statement = std::stod((*at)[2]);
                else if (statement >= 0 && table < 0 && text == "Team")
                    table = std::stod((*at)[1]);
                else if (table >= 0 && text == "teams")
                    caption = std::stod((*at)[2]);
                else if (caption >= 0 && text == "(A)")
                    choices = std::stod((*at)[1]);
            }
            EXPECT_GE(table - statement, 10) << "[room] the table touches the statement" << in;
            EXPECT_GE(choices - caption, 10) << "[room] the caption touches the choices" << in;
        }
        // The statement, figure and choices of the problem with the long
        // solution on one page, and only the solution past its end.
        int const third = page_with(pages, "Problem 3");
        for (char const* part : { "A frog starts at the corner A", "In how many ways can it make",
                 "Figure 1: The frog’s grid", "(A) 66 (B) 70 (C) 72 (D) 76 (E) 126" })
            EXPECT_EQ(page_with(pages, part), third)
                << "[statement] " << part << " is not on the page of Problem 3" << in;
        if (is_key) {
            EXPECT_GT(page_with(pages, "The answer is (A) 66."), third)
                << "[statement] the long solution does not run past the page end: the case shows "
                   "nothing";
            // The writer's own \pagebreak inside the solution's list.
            EXPECT_TRUE(begins_a_page(first, "3. The third row"))
                << "[list] the \\pagebreak in the solution's list does not break the page there";
        }
        // A passage longer than a page breaks, and runs past no page's foot.
        EXPECT_GT(
            page_with(pages, "Line 60 of the passage"), page_with(pages, "Line 1 of the passage"))
            << "[longer than a page] the passage does not break" << in;
        EXPECT_EQ(log.find("Overfull \\vbox"), std::string::npos)
            << "[longer than a page] a page runs past its foot" << in;
    }
}

// Each part of those lines, left out or changed, and the behaviour whose
// check must then fail: a part that no check needs is one too many.
Mutation const mutations[] = {
    { "NoBreakpointBeforeAStatement", "\\vskip0pt", "", "[share]" },
    // The writer's \newpage and \clearpage ignored, with the last problem
    // still closed at the end of the document; and not closed there.
    { "NewpageIgnored",
        "\\let\\contestnewpage\\newpage \\renewcommand\\newpage{\\closeprob\\contestnewpage} ",
        "\\AtEndDocument{\\closeprob} ", "[page break]" },
    { "LastProblemLeftOpen",
        "\\let\\contestnewpage\\newpage \\renewcommand\\newpage{\\closeprob\\contestnewpage} ", "",
        "You can't use `\\end' in internal vertical mode" },
    { "PagebreakIgnored",
        "\\let\\contestpagebreak\\pagebreak \\renewcommand\\pagebreak{\\closeprob\\contestpagebreak}",
        "", "[page break]" },
    { "ClosedInsideAList", "\\ifnum\\currentgrouplevel=\\problevel\\relax", "\\iftrue ",
        "Extra }, or forgotten \\endgroup" },
    { "NoLineForSolutions", "\\let\\contestsol\\sol ", nullptr, "[statement]" },
    { "NoLineForFootnotes", "\\let\\expandafter\\contestfootnotetext", nullptr, "[footnote]" },
    { "NotesOfAWholeProblemLost", "\\else\\box\\probbox\\probnotes\\fi\\gdef",
        "\\else\\box\\probbox\\fi\\gdef", "[footnote]" },
    { "NotesOfAWholeStatementLost", "\\else\\box\\probbox\\probnotes\\fi\\fi\\contestsol",
        "\\else\\box\\probbox\\fi\\fi\\contestsol", "[footnote]" },
    { "NotesKeptForTheNextProblem", "\\gdef\\probnotes{}", "", "[footnote]" },
    { "NotesOfProblemsOnly", "\\contestfootnotetext{#1}\\ifprobopen", "\\ifprobopen",
        "[footnote]" },
    { "NotesWithTheLastNumber", "\\expandafter\\gdef\\csname @thefnmark\\endcsname{#1}", "",
        "[footnote]" },
    // Taking hold before \begin{document}, the lines lose to a section's \sol
    // line and to a package that sets notes its own way, below them.
    { "SolutionsKeptBeforeTheSectionsLine", "\\AtBeginDocument{\\let\\contestsol",
        "\\newcommand\\rightnow[1]{#1}\\rightnow{\\let\\contestsol", "[statement]" },
    { "NotesKeptBeforeThePackage", "\\AtBeginDocument{\\expandafter\\let",
        "\\newcommand\\rightnow[1]{#1}\\rightnow{\\expandafter\\let", "[footnote]" },
    { "FiguresFloat", "\\renewenvironment{figure}", "\\newenvironment{unusedfigure}",
        "Not in outer par mode" },
    { "TablesFloat", "\\renewenvironment{table}", "\\newenvironment{unusedtable}",
        "Not in outer par mode" },
    { "NoRoomAboveATable",
        "{\\par\\vspace{\\intextsep}\\vbox\\bgroup\\expandafter\\def\\csname @captype\\endcsname{table}",
        "{\\par\\vbox\\bgroup\\expandafter\\def\\csname @captype\\endcsname{table}", "[room]" },
    { "NoRoomBelowATable", "{table}}{\\par\\egroup\\vspace{\\intextsep}}",
        "{table}}{\\par\\egroup}", "[room]" },
    { "LongProblemKeptWhole",
        "\\ifdim\\ht\\probbox>\\textheight\\unvbox\\probbox\\else\\box\\probbox\\probnotes\\fi\\gdef",
        "\\box\\probbox\\probnotes\\gdef", "[longer than a page]" },
    { "LongStatementKeptWhole",
        "\\ifdim\\ht\\probbox>\\textheight\\unvbox\\probbox\\else\\box\\probbox\\probnotes\\fi\\fi",
        "\\box\\probbox\\probnotes\\fi", "[longer than a page]" },
};

// Whether the check, run on the lines, fails, and with a failure that
// names the behaviour; the failures are caught, not reported.
testing::AssertionResult fails_with(std::string const& lines, std::string const& behaviour)
{
    return fails_naming([&] { keeps_what_the_writer_wrote(lines); }, behaviour);
}

// A PNG of the given size in pixels, one colour, that carries no
// resolution of its own (no pHYs chunk), as pictures from elsewhere often
// are: its pixel data stored in uncompressed deflate blocks.
std::string png_without_resolution(
    int width, int height, unsigned char r, unsigned char g, unsigned char b)
{
    auto crc = [](std::string const& bytes) {
        std::uint32_t c = 0xffffffff;
        for (unsigned char byte : bytes) {
            c ^= byte;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320 ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xffffffff;
    };
    auto be32 = [](std::uint32_t n) {
        return std::string { char(n >> 24), char(n >> 16), char(n >> 8), char(n) };
    };
    auto chunk = [&](std::string const& type, std::string const& data) {
        return be32(std::uint32_t(data.size())) + type + data + be32(crc(type + data));
    };
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < width; ++x)
            raw += { char(r), char(g), char(b) };
    }
    std::string deflated = "\x78\x01";
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        std::size_t const size = std::min<std::size_t>(65535, raw.size() - at);
        deflated += char(at + size == raw.size());
        deflated += { char(size & 0xff), char(size >> 8), char(~size & 0xff),
            char((~size >> 8) & 0xff) };
        deflated += raw.substr(at, size);
    }
    std::uint32_t a = 1, s = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        s = (s + a) % 65521;
    }
    deflated += be32(s << 16 | a);
    std::string const header = be32(std::uint32_t(width)) + be32(std::uint32_t(height))
        + std::string { 8, 2, 0, 0, 0 }; // 8 bits, RGB
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated)
        + chunk("IEND", "");
}

// The leftmost and rightmost columns of the first page, drawn at 100 dots
// an inch, where a pixel is near pure red; -1 where none is.
std::pair<int, int> red_columns(fs::path const& dir, std::string const& pdf)
{
    int left = -1, right = -1, x = 0, row = -1;
    each_pixel(dir, pdf, 100, true, [&](Pixel const& p) {
        x = p.y == row ? x + 1 : 0;
        row = p.y;
        if (p.r > 180 && p.g < 60 && p.b < 60) {
            left = left < 0 ? x : std::min(left, x);
            right = std::max(right, x);
        }
    });
    return { left, right };
}

// A title, a round heading and a problem heading in a Latin-script
// language that Western Europe's accents do not cover.
struct LatinTitles {
    char const* language;
    char const* title;
    char const* round; // with TeX's --, which must come out as an en dash
    char const* problem;
};
LatinTitles const latin_titles[] = {
    { "Romanian", "Olimpiada de Matematică — etapa județeană, clasa a șaptea",
        "Subiectele 1--5: geometrie în spațiu", "Problema 1: Aflați întregul" },
    { "Polish", "Olimpiada Matematyczna — zawody stopnia drugiego, Łódź",
        "Zadania 1--5: geometria płaszczyzny", "Zadanie 1: Źródła ćwiczeń, żółć" },
    { "Czech", "Matematická olympiáda — krajské kolo, Ústí nad Labem", "Úlohy 1--5: řešení šňůrou",
        "Úloha 1: Kolik čísel? Příští žák" },
    { "Turkish", "Ulusal Matematik Olimpiyatı — İkinci Aşama, Iğdır", "Sorular 1--5: Işık ve Gölge",
        "Soru 1: Kaç tane çift sayı şöyle?" },
    { "Vietnamese", "Học sinh giỏi Toán — Kỳ thi quốc gia", "Đề thi ngày thứ nhất — Bài 1--5",
        "Bài 1: Tìm số nguyên dương nhỏ nhất" },
};

// Those headings under each engine the guide gives them: pdfLaTeX with the
// accent lines (all but Vietnamese, which stops there as the guide says),
// XeLaTeX and LuaLaTeX with the title line; every letter on the page, none
// missing in the log, and the title in Alegreya. The 8-bit title line that
// the guide warns of loses letters under XeLaTeX.
void titles_in_latin_scripts(Block const& title_line)
{
    NEED_TOOLS("pdflatex", "xelatex", "lualatex", "pdftotext", "pdffonts");
    Block const accents = block("docs/guide.md", "\\usepackage[T1]{fontenc}");
    Block const eight_bit = [&] {
        Block line = title_line;
        line.text
            = "\\DeclareRobustCommand{\\alegreyafont}{\\fontencoding{T1}\\fontfamily{Alegreya-LF}"
              "\\selectfont}\n";
        return line;
    }();
    Scratch scratch;
    std::string const fresh = fresh_document(scratch.dir);
    // Each engine's cases one after another, the engines side by side: two
    // first runs of LuaLaTeX at once would build one font cache twice.
    auto cases = [&](std::string const& engine, Block const* lines) {
        for (LatinTitles const& row : latin_titles) {
            bool const whole = lines != &eight_bit;
            std::string const job
                = std::string(row.language) + "-" + engine + (whole ? "" : "-eight-bit");
            write_file(scratch.dir / (job + ".tex"),
                alone(with_preamble(fresh, *lines),
                    std::string("\\titulate{") + row.title + "}\n\\roundheader{" + row.round
                        + "}\n\\prob{" + row.problem + "}\n\nText.\n"));
            if (engine == "pdflatex" && row.language == std::string("Vietnamese")) {
                run(scratch.dir,
                    { engine, "-interaction=nonstopmode", "-halt-on-error", job + ".tex" });
                std::string const log = std::regex_replace(
                    read_file(scratch.dir / (job + ".log")), std::regex("\\s+"), " ");
                EXPECT_NE(log.find("Unicode character ọ (U+1ECD) not set up for use with LaTeX"),
                    std::string::npos)
                    << job << ": the guide's message is not in the log";
                continue;
            }
            std::string const log = typeset(scratch.dir, engine, job, job + ".tex");
            EXPECT_EQ(log.find("Missing character") == std::string::npos, whole)
                << job
                << (whole ? ": letters are missing"
                          : ": no letter is lost: the case shows nothing");
            // As the page reads: TeX's -- an en dash; under pdfLaTeX, Romanian
            // ș and ț built from s, t and a comma, as the guide says.
            std::string title = row.title, round = replaced(row.round, "--", "–"),
                        problem = row.problem;
            if (engine == "pdflatex")
                for (std::string* heading : { &title, &round, &problem })
                    *heading = std::regex_replace(
                        std::regex_replace(*heading, std::regex("ș"), "s,"), std::regex("ț"), "t,");
            std::string const set = without_white_space(text_of(scratch.dir, job + ".pdf"));
            if (whole) {
                for (std::string const& heading : { title, round, problem })
                    EXPECT_NE(set.find(without_white_space(heading)), std::string::npos)
                        << job << ": no " << heading << " on the page, which reads "
                        << text_of(scratch.dir, job + ".pdf");
                EXPECT_TRUE(std::regex_search(run(scratch.dir, { "pdffonts", job + ".pdf" }).out,
                    std::regex(R"(\+Alegreya-Regular(-Identity-H)? )")))
                    << job << ": the title is not in Alegreya";
            } else {
                EXPECT_EQ(set.find(without_white_space(title)), std::string::npos)
                    << job << ": the title is whole: the case shows nothing";
            }
        }
    };
    std::vector<std::future<void>> engines;
    for (auto const& [engine, lines] :
        { std::pair("pdflatex", &accents), std::pair("xelatex", &title_line),
            std::pair("lualatex", &title_line), std::pair("xelatex", &eight_bit) })
        engines.push_back(std::async(std::launch::async, cases, engine, lines));
    for (auto& done : engines)
        done.get();
}

} // namespace

std::vector<Row> guide_rows()
{
    std::vector<Row> rows {
        // \\emph in italics (an italic text font embedded) with the line, and
        // not without it; \\uline and \\myuline still draw their rules.
        { "EmphasisInItalics", "docs/guide.md", "\\normalem",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdffonts", "pdftoppm");
                std::regex const italic(R"(\+CMTI[0-9]+ )");
                for (bool const with : { false, true }) {
                    Scratch scratch;
                    real_paper(scratch.dir, with ? &block : nullptr);
                    typeset(scratch.dir, "pdflatex", "contest-paper", "contest-paper.tex");
                    std::string const fonts
                        = run(scratch.dir, { "pdffonts", "contest-paper.pdf" }).out;
                    EXPECT_EQ(std::regex_search(fonts, italic), with)
                        << (with ? "with" : "without") << " the line:\n"
                        << fonts;
                }
                std::string const underlined = "\\prob{Problem 1}\n\nRead \\uline{the underlined "
                                               "words} and then\n\n\\myuline{the stated number} "
                                               "aloud.\n\n\\answer{1}{2}{3}{4}{5}\n";
                Scratch scratch;
                std::string const document = with_preamble(fresh_document(scratch.dir), block);
                write_file(scratch.dir / "plain.tex",
                    replaced(document, first_slot,
                        std::regex_replace(underlined, std::regex(R"(\\(my)?uline)"), "")));
                typeset(scratch.dir, "pdflatex", "plain", "plain.tex");
                EXPECT_EQ(rules_on_the_first_page(scratch.dir, "plain.pdf"), 0)
                    << "a page without underlines shows rules: the case shows nothing";
                write_file(scratch.dir / "ruled.tex", replaced(document, first_slot, underlined));
                typeset(scratch.dir, "pdflatex", "ruled", "ruled.tex");
                EXPECT_EQ(rules_on_the_first_page(scratch.dir, "ruled.pdf"), 2);
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        // A4 pages, and the mathematics unharmed.
        { "A4Paper", "docs/guide.md", "\\geometry{a4paper}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdfinfo", "pdftotext");
                Scratch scratch;
                write_file(
                    scratch.dir / "yea.tex", with_preamble(fresh_document(scratch.dir), block));
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                std::string const info = run(scratch.dir, { "pdfinfo", "yea.pdf" }).out;
                EXPECT_EQ(field(info, "Page size"), "595.276 x 841.89 pts (A4)");
                EXPECT_EQ(field(info, "Pages"), "5");
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        { "ATitle", "docs/guide.md", "\\titulate{Winter Invitational 2026}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdfinfo", "pdffonts");
                Scratch scratch;
                write_file(scratch.dir / "yea.tex",
                    replaced(fresh_document(scratch.dir), "\\begin{document}\n",
                        "\\begin{document}\n" + block.text));
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                // A page of its own before the five rounds, in Alegreya.
                EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "yea.pdf" }).out, "Pages"), "6");
                EXPECT_NE(run(scratch.dir, { "pdffonts", "yea.pdf" }).out.find("Alegreya"),
                    std::string::npos);
            } },
        // The copy that a second document takes is the document's own line 4.
        { "TheAnswerLine", "docs/guide.md",
            "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(A)}\\ #1 "
            "\\qquad\\textbf{(B)}\\ #2 \\qquad\\textbf{(C)}\\ #3 \\qquad\\textbf{(D)}\\ #4 "
            "\\qquad\\textbf{(E)}\\ #5$}",
            [](Block const& block) {
                std::istringstream document(read_file(fs::path(EXPECTED_DIR) / "yea.tex"));
                std::string line;
                for (int i = 0; i < 4; ++i)
                    std::getline(document, line);
                EXPECT_EQ(block.text, line + "\n");
            } },
        // Braced choices: each whole and its sign tight, where the same choices
        // unbraced show the subtraction's spacing that the text warns of.
        { "BracedChoices", "docs/guide.md", "\\answer{{-5}}{0}{5}{{x^2-1}}{{x^4-2x^3+5x-2}}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const document = fresh_document(scratch.dir);
                std::string const unbraced
                    = std::regex_replace(block.text, std::regex(R"(\{\{([^}]*)\}\})"), "{$1}");
                EXPECT_TRUE(on_one_line(
                    choices_page(scratch.dir, document, "unbraced", unbraced), "(A) − 5 (B) 0"))
                    << "unbraced, the minus is not spaced as a subtraction: the case shows nothing";
                EXPECT_TRUE(on_one_line(choices_page(scratch.dir, document, "braced", block.text),
                    "(A) −5 (B) 0 (C) 5 (D) x2 − 1 (E) x4 − 2x3 + 5x − 2"))
                    << page_text(scratch.dir, "braced.pdf", "-layout", 1, 1);
            } },
        // Choices too long for one line: the document's own line breaks inside
        // the last one, the variant only between two, each whole.
        { "ChoicesThatMayNotFit", "docs/guide.md",
            "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}{\\raggedright$\\textbf{(A)}\\ {#1}$\\qquad "
            "$\\textbf{(B)}\\ {#2}$\\qquad $\\textbf{(C)}\\ {#3}$\\qquad $\\textbf{(D)}\\ {#4}$\\qquad "
            "$\\textbf{(E)}\\ {#5}$\\par}}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const document = fresh_document(scratch.dir);
                EXPECT_FALSE(on_one_line(choices_page(scratch.dir, document, "plain", long_choices),
                    "(E) x5 + x3 − 2x2 − 3"))
                    << "the document's own line keeps the last choice whole: the case shows nothing";
                std::string log;
                std::string const page = choices_page(
                    scratch.dir, with_answer_line(document, block), "variant", long_choices, &log);
                EXPECT_TRUE(on_one_line(page,
                    "(A) −5 (B) 2x5 − 3x4 + 3x3 − x2 + x − 10 (C) x3 + x2 − x − 10 (D) x4 − 2x3 + 5x − 2"))
                    << page;
                EXPECT_TRUE(on_one_line(page, "(E) x5 + x3 − 2x2 − 3")) << page;
                EXPECT_EQ(log.find("Overfull"), std::string::npos);
            } },
        // Five choices that are phrases: the one-formula line overflows, the
        // variant does not.
        { "LongChoices", "docs/guide.md",
            "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(A)}\\ #1\\par\\textbf{(B)}\\ "
            "#2\\par\\textbf{(C)}\\ #3\\par\\textbf{(D)}\\ #4\\par\\textbf{(E)}\\ #5\\par}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex");
                Scratch scratch;
                std::string const phrases
                    = "\\answer{\\text{the number of its edges is even}}{\\text{the number of its "
                      "faces is odd}}{\\text{every face is a regular pentagon}}{\\text{no two "
                      "faces are parallel}}{\\text{none of the statements above holds}}\n";
                std::string const plain
                    = replaced(fresh_document(scratch.dir), "\\answer{}{}{}{}{}\n", phrases);
                write_file(scratch.dir / "plain.tex", plain);
                EXPECT_NE(
                    typeset(scratch.dir, "pdflatex", "plain", "plain.tex").find("Overfull \\hbox"),
                    std::string::npos)
                    << "five phrases fit on the plain answer line: the case shows nothing";
                // The variant takes text: the same phrases, without \text.
                std::string variant = with_answer_line(plain, block);
                variant = std::regex_replace(variant, std::regex(R"(\\text\{([^}]*)\})"), "$1");
                write_file(scratch.dir / "variant.tex", variant);
                EXPECT_EQ(
                    typeset(scratch.dir, "pdflatex", "variant", "variant.tex").find("Overfull"),
                    std::string::npos);
            } },
        // One problem with phrases, one to a line; the next problem's choices
        // still on one line.
        { "OneProblemWithLongChoices", "docs/guide.md",
            "\\newcommand{\\answerlines}[5]{\\par\\vspace{0.2cm}\\textbf{(A)}\\ #1\\par\\textbf{(B)}\\ "
            "#2\\par\\textbf{(C)}\\ #3\\par\\textbf{(D)}\\ #4\\par\\textbf{(E)}\\ #5\\par}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string document = with_line_after_answer(fresh_document(scratch.dir), block);
                document = replaced(document, "\\answer{}{}{}{}{}\n",
                    "\\answerlines{the number of its edges is even}{the number of its faces is "
                    "odd}{every face is a regular pentagon}{no two faces are parallel}{none of the "
                    "statements above holds}\n");
                document = replaced(document, "\\answer{}{}{}{}{}\n", "\\answer{1}{2}{3}{4}{5}\n");
                write_file(scratch.dir / "yea.tex", document);
                EXPECT_EQ(typeset(scratch.dir, "pdflatex", "yea", "yea.tex").find("Overfull"),
                    std::string::npos);
                std::string const page = page_text(scratch.dir, "yea.pdf", "-layout", 1, 1);
                EXPECT_TRUE(on_one_line(page, "(A) the number of its edges is even")) << page;
                EXPECT_TRUE(on_one_line(page, "(E) none of the statements above holds")) << page;
                EXPECT_TRUE(on_one_line(page, "(A) 1 (B) 2 (C) 3 (D) 4 (E) 5")) << page;
            } },
        { "FourChoices", "docs/guide.md",
            "\\newcommand{\\answerfour}[4]{\\vspace{0.2cm}$\\textbf{(A)}\\ #1 \\qquad\\textbf{(B)}\\ #2 "
            "\\qquad\\textbf{(C)}\\ #3 \\qquad\\textbf{(D)}\\ #4$}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const page = choices_page(scratch.dir,
                    with_line_after_answer(fresh_document(scratch.dir), block), "yea",
                    "\\answerfour{12}{20}{24}{30}\n");
                EXPECT_TRUE(std::regex_search(
                    page, std::regex(R"(\(A\) 12 +\(B\) 20 +\(C\) 24 +\(D\) 30 *\n)")))
                    << page;
            } },
        // Every kind of answer a key marks, each alone in a problem: typeset,
        // bold (a bold font on the page) and in the heading colour (more of its
        // pixels than the same answer unmarked). Without the line, the kinds
        // that the package's \ansbold stops on, or leaves unbold, fail.
        { "AnyAnswerMarked", "docs/guide.md", any_answer_line,
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdffonts", "pdftoppm");
                Scratch scratch;
                std::string const plain = fresh_document(scratch.dir);
                auto slot = [](std::string const& answer) {
                    return "\\prob{Problem 1}\n\nWho won?\n\nThe answer is " + answer + ".\n";
                };
                judge_marked_answers(scratch.dir,
                    {
                        { "ATextStyleFraction", "$\\ansbold{\\tfrac12}$", true },
                        { "ADisplayStyleFraction", "$\\ansbold{\\dfrac34}$", true },
                        { "AFraction", "$\\ansbold{\\frac{5}{6}}$", false },
                        { "ABinomial", "$\\ansbold{\\binom52}$", true },
                        { "Degrees", "$\\ansbold{90^\\circ}$", true },
                        { "ARoot", "$\\ansbold{\\sqrt{2}}$", false },
                        { "ANegativeNumber", "$\\ansbold{-5}$", false },
                        { "AChoiceWithItsValue", "$\\ansbold{\\textbf{(C)}\\ \\tfrac{1}{2}}$",
                            true },
                        { "Words", "$\\ansbold{\\text{Bev}}$", true },
                        { "InALineOfText", "\\ansbold{\\text{Bev}}", true },
                    },
                    { "pdflatex",
                        [&](std::string const& answer, bool with_line) {
                            return alone(
                                with_line ? with_preamble(plain, block) : plain, slot(answer));
                        },
                        heading_pixels, 40, std::regex(R"(\+(CMBX|CMMIB|MnSymbol-Bold)[0-9]+ )") });
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        // One file, two versions: the key has the solution with its marked
        // answer, the students' has not, and the mathematics is unharmed by
        // the switch.
        { "AnswerKeySwitch", "docs/guide.md", "\\newif\\ifkey",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const document = key_document(scratch.dir, key_slot());
                write_file(scratch.dir / "key.tex", document);
                write_file(
                    scratch.dir / "students.tex", replaced(document, "\\keytrue", "\\keyfalse"));
                typeset(scratch.dir, "pdflatex", "key", "key.tex");
                typeset(scratch.dir, "pdflatex", "students", "students.tex");
                std::string const key
                    = without_white_space(page_text(scratch.dir, "key.pdf", "-raw"));
                std::string const students
                    = without_white_space(page_text(scratch.dir, "students.pdf", "-raw"));
                EXPECT_NE(key.find("Solution"), std::string::npos) << key;
                EXPECT_NE(key.find("theansweris(D)12."), std::string::npos) << key;
                EXPECT_EQ(students.find("Solution"), std::string::npos) << students;
                EXPECT_NE(students.find("(A)0(B)1"), std::string::npos) << students;
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        { "TheSolutionInsideTheSwitch", "docs/guide.md", "\\prob{Problem 1}", nullptr,
            "typeset with the switch above it, by Docs/EachBlock.RunsAsTheTextSays/AnswerKeySwitch" },
        // A long marked sentence in a solution, marked as the text says: it
        // breaks at its spaces, runs past no margin, and is bold and in the
        // heading colour; marked with \ansbold, the same sentence runs past
        // the margin, as the text warns.
        { "ALongMarkedSentence", "docs/guide.md",
            "Every face is a triangle, so the answer is {\\color{\\sectioncolor}\\bfseries (E) none "
            "of the statements above holds, since a solid whose faces are all triangles has an "
            "even number of them}.",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext", "pdffonts", "pdftoppm");
                Scratch scratch;
                std::string const sentence
                    = "(E) none of the statements above holds, since a solid "
                      "whose faces are all triangles has an even number of them";
                // The problem alone, without choices, whose labels are bold.
                std::string const document = key_document(scratch.dir, first_slot);
                auto solution = [&](std::string const& job, std::string const& text) {
                    write_file(scratch.dir / (job + ".tex"),
                        alone(document, "\\prob{Problem 1}\n\nWhich holds?\n\n\\sol\n" + text));
                    return typeset(scratch.dir, "pdflatex", job, job + ".tex");
                };
                EXPECT_NE(
                    solution("boxed",
                        replaced(block.text, "{\\color{\\sectioncolor}\\bfseries " + sentence + "}",
                            "\\ansbold{\\text{" + sentence + "}}"))
                        .find("Overfull \\hbox"),
                    std::string::npos)
                    << "marked with \\ansbold the sentence fits: the case shows nothing";
                EXPECT_EQ(
                    solution("marked", block.text).find("Overfull \\hbox"), std::string::npos);
                solution("plain",
                    replaced(block.text, "{\\color{\\sectioncolor}\\bfseries " + sentence + "}",
                        sentence));
                std::string const page = page_text(scratch.dir, "marked.pdf", "-layout", 1, 1);
                EXPECT_NE(without_white_space(page_text(scratch.dir, "marked.pdf", "-raw", 1, 1))
                              .find(without_white_space(sentence)),
                    std::string::npos)
                    << page;
                EXPECT_FALSE(on_one_line(page, sentence)) << "the sentence does not break:\n"
                                                          << page;
                // The sentence's bold is the page's only bold text but the
                // headings' sans-serif.
                std::regex const bold(R"(\+CMBX[0-9]+ )");
                EXPECT_FALSE(
                    std::regex_search(run(scratch.dir, { "pdffonts", "plain.pdf" }).out, bold))
                    << "the page is bold unmarked: the case shows nothing";
                EXPECT_TRUE(
                    std::regex_search(run(scratch.dir, { "pdffonts", "marked.pdf" }).out, bold))
                    << "not bold";
                EXPECT_GT(heading_pixels(scratch.dir, "marked.pdf"),
                    heading_pixels(scratch.dir, "plain.pdf") + 400)
                    << "not in the heading colour";
            } },
        // The key's right choice in the heading colour, the students' in black:
        // the same words on both pages, more glyphs in that colour on the key's.
        { "TheRightChoiceOnTheKey", "docs/guide.md",
            "\\answer{0}{\\tfrac14}{\\tfrac13}{\\ifkey\\ansbold{\\tfrac12}\\else\\tfrac12\\fi}{\\tfrac34}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext", "pdftoppm");
                Scratch scratch;
                std::string const document
                    = key_document(scratch.dir, "\\prob{Problem 1}\n\nWhich one?\n\n" + block.text);
                write_file(scratch.dir / "key.tex", document);
                write_file(
                    scratch.dir / "students.tex", replaced(document, "\\keytrue", "\\keyfalse"));
                int coloured[2] = { 0, 0 };
                std::string text[2];
                int i = 0;
                for (char const* job : { "key", "students" }) {
                    typeset(scratch.dir, "pdflatex", job, std::string(job) + ".tex");
                    text[i] = without_white_space(
                        page_text(scratch.dir, std::string(job) + ".pdf", "-raw", 1, 1));
                    coloured[i++] = heading_pixels(scratch.dir, std::string(job) + ".pdf");
                }
                EXPECT_NE(text[0].find("(D)"), std::string::npos) << text[0];
                EXPECT_EQ(text[0], text[1]) << "the key and the students' version read otherwise";
                EXPECT_GT(coloured[1], 0)
                    << "no heading in the heading colour: the case shows nothing";
                EXPECT_GT(coloured[0], coloured[1] + 40)
                    << "the key's right choice is not in the colour";
            } },
        // Both versions of a document with a figure, under each engine, as
        // the text says: each PDF holds the figure (its label, set by asy), the
        // key alone the solution. Two pdflatex runs, which draw no figure of
        // the new job names, fail the check.
        { "BothVersionsInOneCommand", "docs/guide.md",
            "latexmk -pdf -jobname=yea-key yea.tex && latexmk -pdf -jobname=yea-students "
            "-usepretex='\\AtBeginDocument{\\keyfalse}' yea.tex",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "xelatex", "lualatex", "asy", "pdftotext");
                std::string const slot = replaced(key_slot(), "\n\\answer",
                    "\n\\begin{asy}\ndraw(unitcircle); label(\"Spinner\", (0,0));\n\\end{asy}\n\n"
                    "\\answer");
                // What is wrong with the two versions the command makes, or "".
                auto wrong_with = [&slot](std::string const& command) {
                    Scratch scratch;
                    paper_folder(scratch.dir);
                    write_file(scratch.dir / "yea.tex", key_document(scratch.dir, slot));
                    Outcome const result = sh(scratch.dir, command);
                    if (result.status != 0)
                        return "status " + std::to_string(result.status) + "\n"
                            + result.out.substr(
                                result.out.size() > 2000 ? result.out.size() - 2000 : 0);
                    std::string wrong;
                    for (bool const key : { true, false }) {
                        std::string const pdf = key ? "yea-key.pdf" : "yea-students.pdf";
                        std::string const text
                            = without_white_space(page_text(scratch.dir, pdf, "-raw"));
                        if (text.find("Spinner") == std::string::npos)
                            wrong += pdf + ": no figure\n";
                        if (text.find("(A)0(B)1") == std::string::npos)
                            wrong += pdf + ": no choices\n";
                        if ((text.find("theansweris(D)12.") != std::string::npos) != key)
                            wrong += pdf + (key ? ": no solution\n" : ": the solution\n");
                    }
                    return wrong;
                };
                EXPECT_EQ(wrong_with(block.text), "");
                for (char const* engine : { "xelatex", "lualatex" })
                    EXPECT_EQ(wrong_with(std::regex_replace(block.text, std::regex("-pdf "),
                                  std::string("-") + engine + " ")),
                        "")
                        << "under " << engine;
                std::string const without_asy
                    = wrong_with("pdflatex -jobname=yea-key yea.tex && "
                                 "pdflatex -jobname=yea-students "
                                 "'\\AtBeginDocument{\\keyfalse}\\input{yea.tex}'");
                EXPECT_EQ(without_asy, "yea-key.pdf: no figure\nyea-students.pdf: no figure\n")
                    << "two pdflatex runs make both versions with the figure: the case shows nothing";
            } },
        // Real problems whose figures and choices cross page ends: without the
        // lines some page begins inside a problem, with them every page begins
        // with a heading, free-response problems among them. On the key of the
        // fixtures, what the writer wrote is kept (keeps_what_the_writer_wrote),
        // under each engine, with a section's \sol line and a package that sets
        // notes its own way below the lines or above them; and each part of the
        // lines, left out, fails the check of what it keeps.
        { "EachProblemKeptWhole", "docs/guide.md", keep_whole_line,
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftotext", "pdfinfo");
                Scratch plain, kept;
                real_paper(plain.dir);
                Outcome made = latexmk(plain.dir);
                ASSERT_EQ(made.status, 0) << made.out;
                EXPECT_NE(pages_not_begun_by_a_heading(plain.dir, "contest-paper.pdf"), "")
                    << "without the lines every page begins with a heading: the case shows nothing";
                real_paper(kept.dir, &block);
                made = latexmk(kept.dir);
                ASSERT_EQ(made.status, 0) << made.out;
                EXPECT_EQ(pages_not_begun_by_a_heading(kept.dir, "contest-paper.pdf"), "");
                EXPECT_EQ(rounds_begun_on_a_page(kept.dir, "contest-paper.pdf"),
                    "Problems 1-5\nProblems 6-10\nProblems 11-15\nProblems 16-20\nProblems 21-25\n");
                EXPECT_EQ(read_file(kept.dir / "contest-paper.log").find("Overfull \\vbox"),
                    std::string::npos);

                keeps_what_the_writer_wrote(block.text);
                // footmisc sets each note with a macro of its own, as a
                // section's xepersian does under XeLaTeX.
                std::string const below
                    = std::string(sections_solution_line) + "\\usepackage{footmisc}\n";
                keeps_what_the_writer_wrote(block.text + below);
                // The Vietnamese section's lines, with the title line beside
                // them, under both its engines.
                std::string const vietnamese = guide_block(engines_title_line).text
                    + guide_block("\\renewcommand{\\sol}{\\undsec{Lời giải}").text;
                keeps_what_the_writer_wrote(block.text + vietnamese, "xelatex");
                keeps_what_the_writer_wrote(vietnamese + block.text, "lualatex");
                for (char const* kept : { "[statement]", "[float]" })
                    EXPECT_TRUE(fails_with("", kept))
                        << "without the lines the key keeps what it must: the case shows nothing";
                for (Mutation const& mutation : mutations)
                    EXPECT_TRUE(
                        fails_with(mutated(block.text, mutation) + below, mutation.caught_by))
                        << mutation.name;
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        // Each page's number at its foot.
        { "PageNumbers", "docs/guide.md", "\\pagenumbering{arabic}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                write_file(
                    scratch.dir / "yea.tex", with_preamble(fresh_document(scratch.dir), block));
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                for (int page = 1; page <= 5; ++page) {
                    std::string const text = std::regex_replace(
                        page_text(scratch.dir, "yea.pdf", "-layout", page, page),
                        std::regex(R"([ \f\n]+$)"), "");
                    std::string const number = std::to_string(page);
                    EXPECT_EQ(text.substr(text.size() - std::min(text.size(), number.size() + 1)),
                        " " + number)
                        << "page " << page << " ends:\n"
                        << text.substr(text.size() - std::min<std::size_t>(text.size(), 200));
                }
                typesets_the_mathematics(block, "pdflatex", false);
            } },
        // French and German text in T1 with scalable fonts, the titles still in
        // Alegreya, and the mathematics unharmed.
        { "AccentsAndOtherLanguages", "docs/guide.md", "\\usepackage[T1]{fontenc}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext", "pdffonts");
                Scratch scratch;
                std::string document = with_preamble(fresh_document(scratch.dir), block);
                document = replaced(document, "\\begin{document}\n",
                    "\\begin{document}\n\\titulate{Concours d'hiver}\n");
                document = replaced(document, first_slot,
                    "\\prob{Problem 1}\n\n« Déjà vu », dit-il : Grüße aus Köln, naïve.\n\n"
                    "\\answer{1}{2}{3}{4}{5}\n");
                write_file(scratch.dir / "yea.tex", document);
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                EXPECT_NE(
                    text_of(scratch.dir, "yea.pdf").find("« Déjà vu », dit-il : Grüße aus Köln"),
                    std::string::npos)
                    << text_of(scratch.dir, "yea.pdf");
                std::string const fonts = run(scratch.dir, { "pdffonts", "yea.pdf" }).out;
                EXPECT_EQ(fonts.find("Type 3"), std::string::npos) << fonts;
                EXPECT_NE(fonts.find("Alegreya"), std::string::npos) << fonts;
                typesets_the_mathematics(block, "pdflatex", true);
            } },
        // XeLaTeX and LuaLaTeX with the title line alone: accents, « » and the
        // mathematics as written, the titles in Alegreya.
        { "TheEnginesTitleLine", "docs/guide.md", engines_title_line,
            [](Block const& block) {
                for (char const* engine : { "xelatex", "lualatex" })
                    typesets_the_mathematics(block, engine, true);
                titles_in_latin_scripts(block);
            } },
        { "AFigureInThreeRuns", "docs/guide.md",
            "pdflatex contest-paper.tex        # writes contest-paper-1.asy, ... for each asy "
            "environment",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "asy");
                Scratch scratch;
                paper_folder(scratch.dir);
                fs::remove(scratch.dir / "latexmkrc"); // by hand, without latexmk
                write_file(scratch.dir / "contest-paper.tex",
                    read_file(fs::path(EXAMPLES_DIR) / "figure.tex"));
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "contest-paper-1.pdf"));
                EXPECT_NE(read_file(scratch.dir / "contest-paper.log").find("contest-paper-1.pdf"),
                    std::string::npos);
            } },
        { "AFigureWithLatexmk", "docs/guide.md", "latexmk -pdf contest-paper.tex",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy");
                Scratch scratch;
                paper_folder(scratch.dir);
                write_file(scratch.dir / "contest-paper.tex",
                    read_file(fs::path(EXAMPLES_DIR) / "figure.tex"));
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out << result.err;
                EXPECT_TRUE(fs::exists(scratch.dir / "contest-paper-1.pdf"));
            } },
        // The way out where the modules are missing, on the Linux pair and on
        // booklet.exe's: the example figure, which uses neither, is drawn and
        // placed.
        { "FiguresWithoutTheModules", "docs/guide.md",
            "sed -i '/^import olympiad;/d; /^import cse5;/d' contest.sty",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy", "sed");
                for (bool const windows : { false, true }) {
                    Scratch scratch;
                    paper_folder(scratch.dir, false);
                    if (windows)
                        windows_pair(scratch.dir);
                    write_file(scratch.dir / "figure.tex",
                        read_file(fs::path(EXAMPLES_DIR) / "figure.tex"));
                    Outcome const result = sh(scratch.dir, block.text);
                    ASSERT_EQ(result.status, 0) << result.err;
                    std::string const package = read_file(scratch.dir / "contest.sty");
                    EXPECT_EQ(package.find("import olympiad;"), std::string::npos)
                        << (windows ? "booklet.exe's" : "the Linux") << " pair";
                    EXPECT_EQ(package.find("import cse5;"), std::string::npos);
                    EXPECT_NE(package.find(windows ? "import geometry;\r\n" : "import geometry;\n"),
                        std::string::npos);
                    Outcome const made = run(scratch.dir,
                        { "latexmk", "-pdf", "-interaction=nonstopmode", "figure.tex" });
                    EXPECT_EQ(made.status, 0) << made.out << made.err;
                    EXPECT_TRUE(fs::exists(scratch.dir / "figure-1.pdf"));
                }
            } },
        // Real figures drawn with cse5's pens: vivid blue, red and magenta on
        // the page without the lines, none with them.
        { "BlackFiguresDrawnWithCse5", "docs/guide.md", "\\begin{asydef}",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftoppm", "pdfinfo");
                Scratch plain, black;
                real_paper(plain.dir);
                Outcome made = latexmk(plain.dir);
                ASSERT_EQ(made.status, 0) << made.out;
                EXPECT_GT(vivid_pixels(plain.dir, "contest-paper.pdf"), 1000)
                    << "without the lines the figures are not in colour: the case shows nothing";
                real_paper(black.dir, &block);
                made = latexmk(black.dir);
                ASSERT_EQ(made.status, 0) << made.out;
                EXPECT_EQ(vivid_pixels(black.dir, "contest-paper.pdf"), 0)
                    << vivid_found(black.dir, "contest-paper.pdf");
            } },
        // The figure written for geometry alone (Problem 7 of the paper): with
        // olympiad imported too, its point M lands elsewhere; with the points
        // declared as the guide says, or cast as it says, where geometry alone
        // puts it. Where M's label stands on the page tells.
        { "OlympiadAndGeometryInOneFigure", "docs/guide.md",
            "point A = (0.8,2.6), B = (0,0), C = (4,0);",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy", "pdftotext", "sed");
                std::string const paper = read_file(fs::path(FIXTURES_DIR) / "contest-paper.tex");
                std::size_t const from = paper.find("\\prob{Problem 7}");
                std::string const problem
                    = paper.substr(from, paper.find("\\prob{Problem 8}") - from);
                std::string const points = "pair A = (0.8,2.6), B = (0,0), C = (4,0), K = (B+C)/2;";
                std::smatch cast;
                std::string const guide = read_file(fs::path(SOURCE_DIR) / "docs/guide.md");
                ASSERT_TRUE(std::regex_search(
                    guide, cast, std::regex(R"(`(circumcircle\(\(point\)[^`]*)`)")))
                    << "the guide gives no cast";
                // Where M's label stands, in points, with the figure as changed.
                auto m_at = [&](bool modules, std::string const& what, std::string const& with) {
                    Scratch scratch;
                    paper_folder(scratch.dir, modules);
                    if (!modules) {
                        EXPECT_EQ(sh(scratch.dir,
                                      ::block("docs/guide.md",
                                          "sed -i '/^import olympiad;/d; /^import cse5;/d' "
                                          "contest.sty")
                                          .text)
                                      .status,
                            0);
                    }
                    write_file(scratch.dir / "contest-paper.tex",
                        replaced(read_file(scratch.dir / "yea.tex"), first_slot,
                            replaced(problem, what, with)));
                    Outcome const made = latexmk(scratch.dir);
                    EXPECT_EQ(made.status, 0) << made.out;
                    std::string const boxes
                        = page_text(scratch.dir, "contest-paper.pdf", "-bbox", 1, 1);
                    // The figure's M is the last on the page: the statement's
                    // "KM" comes first.
                    std::regex const word(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)" [^>]*>M<)re");
                    std::pair at(-1.0, -1.0);
                    for (auto m = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                         m != std::sregex_iterator(); ++m)
                        at = { std::stod((*m)[1]), std::stod((*m)[2]) };
                    EXPECT_GE(at.first, 0) << boxes;
                    return at;
                };
                auto const alone = m_at(false, points, points);
                auto const mixed = m_at(true, points, points);
                EXPECT_GT(
                    std::abs(mixed.first - alone.first) + std::abs(mixed.second - alone.second), 10)
                    << "M stands where geometry alone puts it: the case shows nothing";
                for (auto const& [what, with] :
                    { std::pair(points,
                          block.text.substr(0, block.text.size() - 1) + " pair K = (B+C)/2;"),
                        std::pair(
                            std::string("circumcircle(A,B,C))[0]"), cast[1].str() + ")[0]") }) {
                    auto const mended = m_at(true, what, with);
                    EXPECT_NEAR(mended.first, alone.first, 1) << with;
                    EXPECT_NEAR(mended.second, alone.second, 1) << with;
                }
            } },
        // A figure that fails part-way: latexmk stops having drawn few of the
        // others; with -f it draws and places every other one, says which was
        // left out, and leaves none of the failed one's drawing to be placed.
        { "WhenAFigureFails", "docs/guide.md", "latexmk -pdf -f contest-paper.tex",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy");
                auto drawn = [](fs::path const& dir) {
                    int count = 0;
                    for (int n = 1;
                         fs::exists(dir / ("contest-paper-" + std::to_string(n) + ".asy")); ++n)
                        count += fs::exists(dir / ("contest-paper-" + std::to_string(n) + ".pdf"));
                    return count;
                };
                // The paper's last figure, which latexmk draws first: the
                // trapezoid is drawn, then asy stops on a name never defined.
                std::vector<std::pair<std::string, std::string>> const broken {
                    { "D(A--B--C--E--cycle);\nMP(\"A\",A,SW);",
                        "D(A--B--C--E--cycle);\nMP(\"A\",H,SW);" }
                };
                Scratch stopped, forced;
                real_paper(stopped.dir, nullptr, broken);
                Outcome const first = latexmk(stopped.dir);
                EXPECT_EQ(first.status, 12) << first.out;
                int figures = 0;
                while (fs::exists(
                    stopped.dir / ("contest-paper-" + std::to_string(figures + 1) + ".asy")))
                    ++figures;
                ASSERT_GT(figures, 3);
                std::string const failed = "contest-paper-" + std::to_string(figures);
                EXPECT_LT(drawn(stopped.dir), figures - 1)
                    << "without -f every other figure is drawn: the case shows nothing";

                real_paper(forced.dir, nullptr, broken);
                Outcome const made = sh(forced.dir, "env -u DISPLAY " + block.text);
                EXPECT_EQ(made.status, 12) << made.out;
                EXPECT_EQ(drawn(forced.dir), figures - 1);
                EXPECT_FALSE(fs::exists(forced.dir / (failed + ".pdf")))
                    << "what the failed figure drew before its error is left to be placed";
                EXPECT_TRUE(std::regex_search(made.out + made.err,
                    std::regex(failed + R"(\.asy: [0-9]+\.[0-9]+: no matching variable 'H')")))
                    << made.out << made.err;
                std::string const log = read_file(forced.dir / "contest-paper.log");
                EXPECT_NE(log.find("file `" + failed + ".pdf' not found"), std::string::npos);
                EXPECT_EQ(log.find("file `contest-paper-1.pdf' not found"), std::string::npos);

                // The first figure, which latexmk draws last, broken: the log
                // that the stopped run leaves is the document's, not what asy's
                // label runs wrote over it; and broken once it was drawn, its
                // old drawing is not left to be placed.
                std::vector<std::pair<std::string, std::string>> const first_broken {
                    { "D(A--B--C--cycle); D(A--F);", "D(A--B--C--cycle); D(A--H);" }
                };
                Scratch last, again;
                real_paper(last.dir, nullptr, first_broken);
                EXPECT_EQ(latexmk(last.dir).status, 12);
                EXPECT_NE(read_file(last.dir / "contest-paper.log")
                              .find("file `contest-paper-1.pdf' not found"),
                    std::string::npos)
                    << "the log is not the document's";
                real_paper(again.dir);
                ASSERT_EQ(latexmk(again.dir).status, 0);
                ASSERT_TRUE(fs::exists(again.dir / "contest-paper-1.pdf"));
                real_paper(again.dir, nullptr, first_broken);
                EXPECT_EQ(latexmk(again.dir).status, 12);
                EXPECT_FALSE(fs::exists(again.dir / "contest-paper-1.pdf"))
                    << "the drawing from before the figure broke is left to be placed";
            } },
        // A 3D figure with no display: drawn with the line; without it asy
        // fails, though its status says nothing, and the drawing from before is
        // not left to be placed.
        { "AThreeDimensionalFigureWithoutADisplay", "docs/guide.md", "settings.render = 0;",
            [](Block const& block) {
                NEED_TOOLS("latexmk", "pdflatex", "asy");
                Scratch scratch;
                for (bool const with : { true, false }) {
                    real_paper(scratch.dir);
                    write_file(scratch.dir / "contest-paper.tex",
                        replaced(read_file(scratch.dir / "yea.tex"), first_slot,
                            "\\prob{Problem 1}\n\nWhat is the volume of the unit ball?\n\n"
                            "\\begin{asy}\nimport three;\n"
                                + (with ? block.text : std::string())
                                + "size(4cm);\ndraw(unitsphere, lightgray);\n\\end{asy}\n\n"
                                  "\\answer{\\pi}{\\frac43\\pi}{2\\pi}{\\frac83\\pi}{4\\pi}\n"));
                    Outcome const made = latexmk(scratch.dir);
                    EXPECT_EQ(made.status, with ? 0 : 12) << made.out;
                    EXPECT_EQ(fs::exists(scratch.dir / "contest-paper-1.pdf"), with);
                    if (!with) {
                        EXPECT_NE(
                            (made.out + made.err).find("failed to open display"), std::string::npos)
                            << made.out << made.err;
                    }
                }
            } },
        { "RenameTheDocument", "docs/guide.md", "mv yea.tex winter.tex && pdflatex winter.tex",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdfinfo");
                Scratch scratch;
                fresh_document(scratch.dir);
                Outcome const result = sh(scratch.dir, block.text);
                EXPECT_EQ(result.status, 0) << result.out;
                EXPECT_FALSE(fs::exists(scratch.dir / "yea.tex"));
                EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "winter.pdf" }).out, "Pages"), "5");
            } },
        // A title of three lines: without the line, each line's box nearly
        // touches the next; with it, they stand apart by a title's spacing,
        // still three lines in Alegreya on a page of their own.
        { "ALongTitleSpacedAsATitle", "docs/guide.md",
            R"(\renewcommand{\titulate}[1]{\begin{center}{\Huge\alegreyafont #1\par}\vspace{\baselineskip}\logo{0.4}\end{center}})",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext", "pdfinfo", "pdffonts");
                // The tops of the title's lines and the height of one line's
                // box, in points, as pdftotext finds its words.
                auto lines_of = [&block](bool with_the_line) {
                    Scratch scratch;
                    std::string document = fresh_document(scratch.dir);
                    if (with_the_line)
                        document = with_preamble(document, block);
                    write_file(scratch.dir / "yea.tex",
                        replaced(document, "\\begin{document}\n",
                            "\\begin{document}\n\\titulate{The Forty-Second Annual Winter "
                            "Invitational Mathematics Olympiad of the Northern Regions 2026}\n"));
                    typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                    EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "yea.pdf" }).out, "Pages"), "6");
                    EXPECT_NE(run(scratch.dir, { "pdffonts", "yea.pdf" }).out.find("Alegreya"),
                        std::string::npos);
                    std::string const boxes = page_text(scratch.dir, "yea.pdf", "-bbox", 1, 1);
                    std::regex const word(
                        R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">)re");
                    std::vector<double> tops;
                    double height = 0;
                    for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                         at != std::sregex_iterator(); ++at) {
                        double const top = std::stod((*at)[1]);
                        height = std::stod((*at)[2]) - top;
                        if (tops.empty() || top > tops.back() + 1)
                            tops.push_back(top);
                    }
                    return std::make_pair(tops, height);
                };
                // The least room between one line's box and the next's.
                auto room = [](std::pair<std::vector<double>, double> const& lines) {
                    auto const& [tops, height] = lines;
                    return std::min(tops[1] - tops[0], tops[2] - tops[1]) - height;
                };
                auto const plain = lines_of(false);
                ASSERT_EQ(plain.first.size(), 3u) << "the title is not set on three lines";
                EXPECT_LT(room(plain), 2) << "without the line the lines stand apart: the case "
                                             "shows nothing";
                auto const spaced = lines_of(true);
                ASSERT_EQ(spaced.first.size(), 3u) << "the title is not set on three lines";
                EXPECT_GT(room(spaced), 4);
            } },
        // The table stands apart: a line of room above and below it on the page.
        { "ATableWithRoomAroundIt", "docs/guide.md", "\\begin{center}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                write_file(scratch.dir / "yea.tex",
                    replaced(fresh_document(scratch.dir), first_slot,
                        "\\prob{Problem 1}\n\nWhich is the square of 3?\n" + block.text
                            + "\\answer{1}{3}{6}{9}{27}\n"));
                typeset(scratch.dir, "pdflatex", "yea", "yea.tex");
                // Where each word stands: the statement's last, the table's, and
                // the first choice's, top and bottom, in points from the top.
                std::string const boxes = page_text(scratch.dir, "yea.pdf", "-bbox", 1, 1);
                std::regex const word(
                    R"re(yMin="([0-9.]+)" xMax="[0-9.]+" yMax="([0-9.]+)">([^<]*)<)re");
                double statement = -1, top = 1e9, bottom = -1, choices = -1;
                for (auto at = std::sregex_iterator(boxes.begin(), boxes.end(), word);
                     at != std::sregex_iterator() && choices < 0; ++at) {
                    std::string const text = (*at)[3];
                    double const y_min = std::stod((*at)[1]), y_max = std::stod((*at)[2]);
                    if (text == "3?")
                        statement = y_max;
                    else if (statement >= 0 && text == "(A)")
                        choices = y_min;
                    else if (statement >= 0) {
                        top = std::min(top, y_min);
                        bottom = std::max(bottom, y_max);
                    }
                }
                ASSERT_GE(statement, 0) << boxes;
                ASSERT_GE(choices, 0) << boxes;
                EXPECT_GE(top - statement, 6) << "the table touches the statement above it";
                EXPECT_GE(choices - bottom, 6) << "the table touches the choices below it";
            } },
        // A picture of 775 pixels with no resolution of its own: past the
        // page's edge as it comes, exactly as wide as the text with the line.
        { "APictureAsWideAsTheText", "docs/guide.md",
            "\\includegraphics[width=\\linewidth]{photo.png}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftoppm", "pdfinfo");
                Scratch scratch;
                write_file(scratch.dir / "photo.png", png_without_resolution(775, 40, 220, 0, 0));
                std::string const document = fresh_document(scratch.dir);
                auto picture = [&](std::string const& job, std::string const& line) {
                    write_file(scratch.dir / (job + ".tex"),
                        replaced(document, first_slot,
                            "\\prob{Problem 1}\n\nWhat does the picture show?\n\n" + line
                                + "\n\\answer{1}{2}{3}{4}{5}\n"));
                    return typeset(scratch.dir, "pdflatex", job, job + ".tex");
                };
                // Letter paper at 100 dots an inch, 3 cm margins: the text runs
                // from column 118 to column 732.
                EXPECT_NE(picture("plain", "\\includegraphics{photo.png}").find("Overfull \\hbox"),
                    std::string::npos);
                EXPECT_GT(red_columns(scratch.dir, "plain.pdf").second, 800)
                    << "the picture as it comes stays on the page: the case shows nothing";
                EXPECT_EQ(picture("fitted", block.text).find("Overfull"), std::string::npos);
                auto const [left, right] = red_columns(scratch.dir, "fitted.pdf");
                EXPECT_NEAR(left, 118, 3);
                EXPECT_NEAR(right, 732, 3);
            } },
        // An EPS figure, converted once as the text says, placed by pdfLaTeX;
        // as it comes, where epstopdf is missing, the run stops as the text
        // says.
        { "AnEpsFigureConvertedOnce", "docs/guide.md", "ps2pdf -dEPSCrop figure.eps figure.pdf",
            [](Block const& block) {
                NEED_TOOLS("ps2pdf", "pdflatex", "pdfinfo", "pdftoppm");
                Scratch scratch;
                write_file(scratch.dir / "figure.eps",
                    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 144 72\n"
                    "newpath 0 0 moveto 144 0 lineto 144 72 lineto 0 72 lineto closepath\n"
                    "1 0 0 setrgbcolor fill\nshowpage\n%%EOF\n");
                std::string const document = fresh_document(scratch.dir);
                auto figure = [&](std::string const& job, std::string const& line) {
                    write_file(scratch.dir / (job + ".tex"),
                        replaced(document, first_slot,
                            "\\prob{Problem 1}\n\nWhat does the figure show?\n\n" + line
                                + "\n\n\\answer{1}{2}{3}{4}{5}\n"));
                };
                if (!on_path("epstopdf") && !on_path("repstopdf")) {
                    figure("eps", "\\includegraphics{figure.eps}");
                    Outcome const stopped = run(scratch.dir,
                        { "pdflatex", "-interaction=nonstopmode", "-halt-on-error", "eps.tex" });
                    EXPECT_NE(stopped.status, 0);
                    EXPECT_NE(read_file(scratch.dir / "eps.log")
                                  .find("File `figure-eps-converted-to.pdf' not found"),
                        std::string::npos);
                }
                Outcome const converted = sh(scratch.dir, block.text);
                ASSERT_EQ(converted.status, 0) << converted.out << converted.err;
                EXPECT_EQ(field(run(scratch.dir, { "pdfinfo", "figure.pdf" }).out, "Page size"),
                    "144 x 72 pts");
                figure("placed", "\\includegraphics[width=\\linewidth]{figure.pdf}");
                typeset(scratch.dir, "pdflatex", "placed", "placed.tex");
                auto const [left, right] = red_columns(scratch.dir, "placed.pdf");
                EXPECT_NEAR(left, 118, 3);
                EXPECT_NEAR(right, 732, 3);
            } },
        // A document's own \bm: as \newcommand it stops the run, as the text
        // says; as the line, it typesets, its mathematics bold.
        { "ADocumentsOwnBm", "docs/guide.md", "\\renewcommand{\\bm}[1]{\\boldsymbol{#1}}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdffonts");
                Scratch scratch;
                std::string const slot
                    = "\\prob{Problem 1}\n\nFind $\\bm{v} \\cdot \\bm{w}$.\n\n\\answer{1}{2}{3}{4}{5}\n";
                std::string const own
                    = replaced(with_preamble(fresh_document(scratch.dir), block), first_slot, slot);
                write_file(scratch.dir / "new.tex",
                    replaced(own, "\\renewcommand{\\bm}", "\\newcommand{\\bm}"));
                EXPECT_NE(
                    run(scratch.dir,
                        { "pdflatex", "-interaction=nonstopmode", "-halt-on-error", "new.tex" })
                        .status,
                    0);
                EXPECT_NE(read_file(scratch.dir / "new.log").find("Command \\bm already defined"),
                    std::string::npos);
                write_file(scratch.dir / "own.tex", own);
                typeset(scratch.dir, "pdflatex", "own", "own.tex");
                EXPECT_TRUE(std::regex_search(run(scratch.dir, { "pdffonts", "own.pdf" }).out,
                    std::regex(R"(\+CMMIB[0-9]+ )")));
            } },
        // Times and words in \text: "9:30" tight and upright; the same choices
        // as mathematics show the colon spaced as a relation.
        { "TimesAndWordsInChoices", "docs/guide.md",
            "\\answer{\\text{9:30}}{\\text{9:45}}{\\text{10:00}}{\\text{10:15}}{\\text{never}}",
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const document = fresh_document(scratch.dir);
                std::string const bare
                    = std::regex_replace(block.text, std::regex(R"(\\text\{([^}]*)\})"), "$1");
                std::string const plain = choices_page(scratch.dir, document, "plain", bare);
                EXPECT_TRUE(on_one_line(plain, "(A) 9 ∶ 30")) << plain;
                std::string const page = choices_page(scratch.dir, document, "text", block.text);
                EXPECT_TRUE(on_one_line(page, "(A) 9:30 (B) 9:45 (C) 10:00 (D) 10:15 (E) never"))
                    << page;
            } },
        // A solution that starts with a list: the warning and the empty line
        // gone, a solution of text where it stood, and the lines that keep
        // each problem whole still keeping all they keep, the line before them
        // or after.
        { "ASolutionThatStartsWithAList", "docs/guide.md", solution_list_line,
            [](Block const& block) {
                NEED_TOOLS("pdflatex", "pdftotext");
                Scratch scratch;
                std::string const document = replaced(fresh_document(scratch.dir), first_slot,
                    "\\prob{Problem 1}\n\nWhich one?\n\n\\answer{1}{2}{3}{4}{5}\n\n\\sol\n"
                    "\\begin{itemize}\n\\item First case.\n\\item Second case.\n\\end{itemize}\n\n"
                    "\\prob{Problem 2}\n\nWhich one?\n\n\\answer{1}{2}{3}{4}{5}\n\n\\sol\n"
                    "They add up to $10$.\n");
                // Where a word stands on the first page, in points from the top:
                // its first place, or its last.
                auto top_of
                    = [&](std::string const& pdf, std::string const& word, bool last = false) {
                          std::string const boxes = page_text(scratch.dir, pdf, "-bbox", 1, 1);
                          std::regex const at("yMin=\"([0-9.]+)\"[^>]*>" + word + "<");
                          double top = -1;
                          for (auto m = std::sregex_iterator(boxes.begin(), boxes.end(), at);
                               m != std::sregex_iterator(); ++m) {
                              top = std::stod((*m)[1]);
                              if (!last)
                                  break;
                          }
                          EXPECT_GE(top, 0) << "no " << word << " on the page of " << pdf;
                          return top;
                      };
                write_file(scratch.dir / "plain.tex", document);
                EXPECT_NE(
                    typeset(scratch.dir, "pdflatex", "plain", "plain.tex").find("Underfull \\hbox"),
                    std::string::npos)
                    << "a list after \\sol gives no warning: the case shows nothing";
                write_file(scratch.dir / "mended.tex", with_preamble(document, block));
                EXPECT_EQ(
                    typeset(scratch.dir, "pdflatex", "mended", "mended.tex").find("Underfull"),
                    std::string::npos);
                // A section's \sol line below it: the line still takes hold.
                write_file(scratch.dir / "below.tex",
                    replaced(with_preamble(document, block), block.text,
                        block.text + sections_solution_line));
                EXPECT_EQ(typeset(scratch.dir, "pdflatex", "below", "below.tex").find("Underfull"),
                    std::string::npos)
                    << "a section's \\sol line below the line undoes it";
                EXPECT_LT(top_of("mended.pdf", "First") - top_of("mended.pdf", "Solution"),
                    top_of("plain.pdf", "First") - top_of("plain.pdf", "Solution") - 6)
                    << "the list is still set a line lower";
                EXPECT_NEAR(top_of("mended.pdf", "They") - top_of("mended.pdf", "Solution", true),
                    top_of("plain.pdf", "They") - top_of("plain.pdf", "Solution", true), 0.5)
                    << "a solution of text is set otherwise";
                std::string const keep = ::block("docs/guide.md", keep_whole_line).text;
                keeps_what_the_writer_wrote(block.text + keep);
                keeps_what_the_writer_wrote(keep + block.text);
            } },
    };
    // The sections for writers in other scripts, whose rows are the tex tier's.
    for (auto more : { guide_cyrillic_greek_rows, guide_cjk_rtl_rows })
        for (Row const& row : more())
            rows.push_back(row);
    // The key's lines that mark each answer once, in a file of their own.
    for (Row const& row : guide_key_rows())
        rows.push_back(row);
    return rows;
}

// The first week's answer that has no block of its own: under XeLaTeX the
// T1 and lmodern lines of the guide turn "ß" into "SS", and without them it
// stays.
TEST(Docs, TheT1LinesTurnSharpSIntoSSUnderXeLaTeX)
{
    NEED_TOOLS("xelatex", "pdftotext");
    Block const lines = block("docs/guide.md", "\\usepackage[T1]{fontenc}");
    Scratch scratch;
    std::string const document = replaced(fresh_document(scratch.dir), first_slot,
        "\\prob{Problem 1}\n\nGrüße aus der Straße.\n\n\\answer{1}{2}{3}{4}{5}\n");
    for (bool const with : { true, false }) {
        std::string const job = with ? "with" : "without";
        write_file(scratch.dir / (job + ".tex"), with ? with_preamble(document, lines) : document);
        typeset(scratch.dir, "xelatex", job, job + ".tex", with ? "" : "TU/Alegreya-LF/m/n");
        EXPECT_NE(page_text(scratch.dir, job + ".pdf", "", 1, 1)
                      .find(with ? "GrüSSe aus der StraSSe." : "Grüße aus der Straße."),
            std::string::npos)
            << job << " the lines:\n"
            << page_text(scratch.dir, job + ".pdf", "", 1, 1);
    }
}

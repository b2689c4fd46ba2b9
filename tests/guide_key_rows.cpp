// The blocks of docs/guide.md's lines for an answer key whose answers are
// each marked once, with \correct: on the key of the fixtures
// (tests/fixtures/answer-key.tex), typeset as the key and as the students'
// version by the guide's one command under pdfLaTeX, XeLaTeX and LuaLaTeX,
// with the key's line and the lines that keep each problem whole beside
// them, the page is judged: the graders' list of answers against the marks,
// the students' sheet with its rows and circles, the solutions' words, the
// marks bold and in the heading colour in the key and as the other choices
// in the students' version, and the log's warnings of a problem marked twice
// or left unmarked. Each line, or part of one, left out or changed (the
// table marking_mutations) fails the check of what it does; the list under
// the Russian, Greek, Persian and Arabic lines shows their labels, and the sheet
// their circles.

#include "docs.hpp"

#include <future>
#include <memory>
#include <semaphore>
#include <set>

namespace {

// The first line of the lines, which names their block.
char const marking_line[]
    = R"(\newif\ifakopen \newcount\akmarks \newcount\akmarkedproblems \newcommand\akheading{} \newcommand\aklabels{} \newcommand\akmarked{} \newcommand\aklast{()} \newcommand\akunmarked{} \newcommand\akrows{} \newcommand\akrowsnow{} \newcommand\akproblem[3]{\xdef\akrows{\unexpanded\expandafter{\akrows}\noexpand\akrow{\unexpanded{#1}}{\unexpanded{#2}}{\unexpanded{#3}}}} \newcommand\akclose{\ifakopen\xdef\akrowsnow{\unexpanded\expandafter{\akrowsnow}\noexpand\akrow{\unexpanded\expandafter{\akheading}}{\unexpanded\expandafter{\aklabels}}{\unexpanded\expandafter{\akmarked}}}\immediate\write\csname @auxout\endcsname{\string\akproblem{\unexpanded\expandafter{\akheading}}{\unexpanded\expandafter{\aklabels}}{\unexpanded\expandafter{\akmarked}}}\ifnum\akmarks=0 \ifx\aklabels\empty\else\xdef\akunmarked{\unexpanded\expandafter{\akunmarked}\noexpand\akwarn{`\unexpanded\expandafter{\akheading}' has no choice marked with \string\correct}}\fi\else\global\advance\akmarkedproblems1 \fi\fi\global\akopenfalse} \newcommand\akopen[1]{\akclose\global\akopentrue\gdef\akheading{#1}\gdef\aklabels{}\gdef\akmarked{}\gdef\aklast{()}\global\akmarks=0 } \AtBeginDocument{\let\akprob\prob \renewcommand\prob[1]{\akopen{#1}\akprob{#1}}} \AtEndDocument{\akclose})";

// The key's line for any answer, and the lines that keep each problem whole,
// which a key has beside these ones.
std::string any_answer_line()
{
    return guide_block("\\newcommand{\\ansboldas}[2]{\\hbox{\\color").text;
}
std::string keep_whole()
{
    return guide_block("\\newif\\ifprobopen").text;
}

// The list and the sheet of the fixture's key, row by row, as its marks and
// answer lines give them: Problem 5 is free response.
std::vector<std::string> const answer_list
    = { "Answers", "Problem 1 D", "Problem 2 C", "Problem 3 B", "Problem 4 E", "Problem 5" };
std::vector<std::string> const answer_sheet
    = { "Name", "1 A B C D E", "2 A B C D E", "3 A B C D", "4 A B C D E", "5" };
int const sheet_circles = 5 + 5 + 4 + 5;

// The words of the solutions that name the marked answer.
char const* const named_answers[] = { "the answer is (D) 12.",
    "So the answer is (C) Each of its twelve faces is a regular pentagon",
    "the answer is (B) n + 1.", "the answer is (E) x2 − 25." };

// The text with each \correct{...} replaced by what it holds: the choices
// as they are without the mark.
std::string unmarked(std::string text)
{
    std::string const mark = "\\correct{";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        std::size_t end = at + mark.size();
        for (int depth = 1; depth > 0 && end < text.size(); ++end)
            depth += text[end] == '{' ? 1 : text[end] == '}' ? -1 : 0;
        text = text.substr(0, at) + text.substr(at + mark.size(), end - 1 - at - mark.size())
            + text.substr(end);
    }
    return text;
}

// The lines of a page as pdftotext -layout sets them, each run of spaces
// made one, without the empty ones.
std::vector<std::string> rows_of(fs::path const& dir, std::string const& pdf, int page)
{
    std::vector<std::string> rows;
    std::istringstream lines(page_text(dir, pdf, "-layout", page, page));
    for (std::string line; std::getline(lines, line);) {
        line = std::regex_replace(line, std::regex("[ \f]+"), " ");
        line = std::regex_replace(line, std::regex("^ | $"), "");
        if (!line.empty())
            rows.push_back(line);
    }
    return rows;
}

std::string joined(std::vector<std::string> const& rows)
{
    std::string text;
    for (std::string const& row : rows)
        text += row + "\n";
    return text;
}

// The circles drawn on a page: the stroked, unfilled paths made of curves,
// in the page as pdftocairo draws it in SVG. Its cairo writes a path's pen
// as a style on Debian 12 (style="fill:none;stroke:...") and as attributes
// on Debian 13 (fill="none" stroke="..."), in no fixed order.
int circles_on(fs::path const& dir, std::string const& pdf, int page)
{
    Outcome const drawn = run(dir,
        { "pdftocairo", "-svg", "-f", std::to_string(page), "-l", std::to_string(page), pdf,
            "circles.svg" });
    if (drawn.status != 0)
        return -1;
    std::string const svg = read_file(dir / "circles.svg");
    std::regex const path(R"re(<path\b[^>]*>)re"), unfilled(R"re(fill:none|fill="none")re"),
        stroked(R"re(stroke:rgb|stroke="rgb)re"), curved(R"re(\bd="[^"]* C )re");
    int count = 0;
    for (auto at = std::sregex_iterator(svg.begin(), svg.end(), path); at != std::sregex_iterator();
         ++at) {
        std::string const element = at->str();
        count += std::regex_search(element, unfilled) && std::regex_search(element, stroked)
            && std::regex_search(element, curved);
    }
    return count;
}

// The bold faces among a PDF's fonts, without their subset prefixes.
std::set<std::string> bold_fonts(fs::path const& dir, std::string const& pdf)
{
    std::set<std::string> found;
    std::istringstream lines(fonts_of(dir, pdf));
    for (std::string line; std::getline(lines, line);) {
        std::smatch name;
        if (std::regex_search(line, name, std::regex(R"(^[A-Z]{6}\+(\S+))"))
            && std::regex_search(name[1].str(), std::regex("Bold|BX|MIB")))
            found.insert(name[1]);
    }
    return found;
}

// A log as one line: TeX breaks its lines at 79 characters.
std::string log_of(fs::path const& file)
{
    return fs::exists(file) ? std::regex_replace(read_file(file), std::regex("\n"), "") : "";
}

// What one engine makes of the key with the lines, in folders of their own:
// the two versions by the guide's command, after one run alone; the key with
// a problem marked twice and one left unmarked; the booklet as booklet
// writes it with the sheet at its end; and each marked answer line of the
// key alone on a page, marked and unmarked, in the key and the students'
// version.
enum Part : unsigned {
    the_first_run = 1,
    the_key = 2,
    the_students = 4,
    the_faulty_key = 8,
    the_booklet = 16,
    the_marks = 32
};
unsigned const every_part = 63;

struct Made {
    std::string engine;
    unsigned parts;
    bool swapped; // the sheet before the problems and the list after them
    Scratch versions, faulty, booklet, marks; // the folders of the parts
    std::string first_log;
    std::vector<std::pair<std::string, Outcome>> outcomes;
};

char const* const mark_jobs[] = { "key", "key-unmarked", "students", "students-unmarked" };

std::string latexmk_option(std::string const& engine)
{
    return engine == "pdflatex" ? "-pdf" : "-" + engine;
}

std::unique_ptr<Made> make(
    std::string const& engine, std::string const& lines, unsigned parts, bool swapped = false)
{
    auto made = std::make_unique<Made>();
    made->engine = engine;
    made->parts = parts;
    made->swapped = swapped;
    std::string const option = latexmk_option(engine);
    std::string key = replaced(read_file(fs::path(FIXTURES_DIR) / "answer-key.tex"),
        "\\usepackage{contest}\n", "\\usepackage{contest}\n" + lines);
    if (swapped)
        key = replaced(replaced(key, "\\begin{document}\n\\answerlist\n",
                           "\\begin{document}\n\\answersheet\n"),
            "\\answersheet\n\\end{document}", "\\answerlist\n\\end{document}");
    auto note = [&](std::string const& what, Outcome const& outcome) {
        made->outcomes.push_back({ what, outcome });
    };

    fs::path dir = made->versions.dir;
    if (parts & (the_key | the_students)) {
        paper_folder(dir, false);
        write_file(dir / "yea.tex", key);
        if (parts & the_first_run) {
            run(dir, { engine, "-interaction=nonstopmode", "-jobname=yea-key", "yea.tex" });
            made->first_log = log_of(dir / "yea-key.log");
        }
        std::string command = std::regex_replace(
            block("docs/guide.md",
                "latexmk -pdf -jobname=yea-key yea.tex && latexmk -pdf -jobname=yea-students "
                "-usepretex='\\AtBeginDocument{\\keyfalse}' yea.tex")
                .text,
            std::regex("-pdf "), option + " ");
        // Its halves, the key's and the students', where only one is needed.
        std::size_t const and_then = command.find(" && ");
        if (!(parts & the_students))
            command = command.substr(0, and_then);
        else if (!(parts & the_key))
            command = command.substr(and_then + 4);
        note("the guide's command", sh(dir, command));
    }

    dir = made->faulty.dir;
    if (parts & the_faulty_key) {
        paper_folder(dir, false);
        write_file(dir / "yea.tex",
            replaced(replaced(key, "\\answer{0}{\\tfrac14}", "\\answer{0}{\\correct{\\tfrac14}}"),
                "\\correct{n+1}", "n+1"));
        note("the faulty key",
            run(dir, { "latexmk", option, "-interaction=nonstopmode", "yea.tex" }));
    }

    dir = made->booklet.dir;
    if (parts & the_booklet) {
        paper_folder(dir, false);
        write_file(dir / "yea.tex",
            replaced(replaced(read_file(dir / "yea.tex"), "\\usepackage{contest}\n",
                         "\\usepackage{contest}\n" + lines
                             + block("docs/guide.md", "\\newif\\ifkey").text),
                "\\end{document}", "\\answersheet\n\\end{document}"));
        note("the booklet", run(dir, { "latexmk", option, "-interaction=nonstopmode", "yea.tex" }));
    }
    if (!(parts & the_marks))
        return made;

    // Each of the key's marked answer lines alone on a page.
    dir = made->marks.dir;
    fresh_document(dir);
    std::string const begin = "\\begin{document}\n";
    std::string page = key.substr(0, key.find(begin) + begin.size());
    std::istringstream each(key.substr(key.find(begin)));
    int problem = 0;
    for (std::string line; std::getline(each, line);)
        if (line.starts_with("\\answer") && line.find("\\correct{") != std::string::npos)
            page += "\\prob{Problem " + std::to_string(++problem) + "}\n\nWhich one?\n\n" + line
                + "\n\n\\newpage\n";
    page += "\\end{document}\n";
    for (std::string const job : mark_jobs) {
        std::string text
            = job.starts_with("key") ? page : replaced(page, "\\keytrue", "\\keyfalse");
        write_file(dir / (job + ".tex"), job.ends_with("unmarked") ? unmarked(text) : text);
        note(job, run(dir, { engine, "-interaction=nonstopmode", job + ".tex" }));
        for (int p = 1; p <= problem; ++p)
            run(dir,
                { "pdfseparate", "-f", std::to_string(p), "-l", std::to_string(p), job + ".pdf",
                    job + "-%d.pdf" });
    }
    return made;
}

// What the writer, the graders and the students must find on the pages
// made; each failure starts with what it catches, in brackets.
void judge(Made const& made)
{
    std::string const in = " (" + made.engine + ")";
    for (auto const& [what, outcome] : made.outcomes)
        if (outcome.status != 0) {
            ADD_FAILURE() << "[stopped] " << what << in << ": status " << outcome.status << "\n"
                          << outcome.out.substr(outcome.out.size()
                                 - std::min<std::size_t>(outcome.out.size(), 1500));
            return;
        }
    fs::path const versions = made.versions.dir;
    std::vector<std::string> pdfs;
    if (made.parts & the_key) {
        pdfs.push_back("yea-key.pdf");
        // The graders' list, on the key's first page or its last.
        int const page = made.swapped ? pages_of(versions, "yea-key.pdf") : 1;
        EXPECT_EQ(joined(rows_of(versions, "yea-key.pdf", page)), joined(answer_list))
            << "[list] the key's page " << page << in;
        // The solutions name the marked answer.
        std::string const key_text = without_white_space(text_of(versions, "yea-key.pdf"));
        for (char const* words : named_answers)
            EXPECT_NE(key_text.find(without_white_space(words)), std::string::npos)
                << "[solution] the key does not read " << words << in;
    }
    if (made.parts & the_students) {
        pdfs.push_back("yea-students.pdf");
        std::string const text = text_of(versions, "yea-students.pdf");
        EXPECT_EQ(text.find("Answers"), std::string::npos)
            << "[students list] the students' version has the list" << in;
    }
    // The sheet, the last page of both versions (or the first); no warning
    // in their logs.
    for (std::string const& pdf : pdfs) {
        int const page = made.swapped ? 1 : pages_of(versions, pdf);
        EXPECT_EQ(joined(rows_of(versions, pdf, page)), joined(answer_sheet))
            << "[sheet] page " << page << " of " << pdf << in;
        EXPECT_EQ(circles_on(versions, pdf, page), sheet_circles)
            << "[sheet] the circles of " << pdf << in;
        std::string const log = log_of(versions / replaced(pdf, ".pdf", ".log"));
        std::size_t const warned = log.find("Answer key warning");
        EXPECT_EQ(warned, std::string::npos)
            << "[false warning] " << pdf << in << ": " << log.substr(warned, 200);
    }
    // A run alone says to run again; the command's last run does not.
    if (made.parts & the_first_run) {
        std::string const rerun = "Rerun to get the answer list and the answer sheet right";
        EXPECT_NE(made.first_log.find(rerun), std::string::npos)
            << "[rerun] after the first run" << in;
        EXPECT_EQ(log_of(versions / "yea-key.log").find(rerun), std::string::npos)
            << "[rerun] after latexmk" << in;
    }
    if (made.parts & the_booklet) {
        fs::path const dir = made.booklet.dir;
        std::vector<std::string> rows { "Name" };
        for (int n = 1; n <= 25; ++n)
            rows.push_back(std::to_string(n) + " A B C D E");
        int const last = pages_of(dir, "yea.pdf");
        EXPECT_EQ(last, 6) << "[sheet] the booklet's sheet is not one page after its five" << in;
        EXPECT_EQ(joined(rows_of(dir, "yea.pdf", last)), joined(rows))
            << "[sheet] the booklet's sheet" << in;
        EXPECT_EQ(circles_on(dir, "yea.pdf", last), 125) << "[sheet] the booklet's circles" << in;
        EXPECT_EQ(log_of(dir / "yea.log").find("Answer key warning"), std::string::npos)
            << "[false warning] the booklet, whose slots are all unmarked" << in;
    }

    // The warnings, in the logs, and none where nothing is amiss.
    if (made.parts & the_faulty_key) {
        std::string const faulty = log_of(made.faulty.dir / "yea.log");
        EXPECT_NE(
            faulty.find("Answer key warning: `Problem 1' has more than one choice marked with "
                        "\\correct"),
            std::string::npos)
            << "[twice] no warning of Problem 1" << in;
        EXPECT_NE(
            faulty.find("Answer key warning: `Problem 3' has no choice marked with \\correct."),
            std::string::npos)
            << "[unmarked] no warning of Problem 3" << in;
        EXPECT_TRUE(fs::exists(made.faulty.dir / "yea.pdf")) << "[stopped] the faulty key" << in;
    }
    if (!(made.parts & the_marks))
        return;

    // Each marked answer line: in the key bold and in the heading colour,
    // more of its pixels than unmarked; in the students' version the same
    // pixels as unmarked.
    fs::path const dir = made.marks.dir;
    int const pages = pages_of(dir, "key.pdf");
    EXPECT_EQ(pages, 4) << "[stopped] the marked answer lines" << in;
    for (int p = 1; p <= pages; ++p) {
        auto pdf = [p](std::string const& job) { return job + "-" + std::to_string(p) + ".pdf"; };
        std::string const which = " on the answer line of page " + std::to_string(p) + in;
        int const marked = pixels_in(dir, pdf("key"), heading_colour(), 200);
        int const plain = pixels_in(dir, pdf("key-unmarked"), heading_colour(), 200);
        EXPECT_GT(marked, plain + 30) << "[colour] the mark is not in the heading colour" << which;
        std::set<std::string> more;
        for (std::string const& font : bold_fonts(dir, pdf("key")))
            if (!bold_fonts(dir, pdf("key-unmarked")).contains(font))
                more.insert(font);
        EXPECT_FALSE(more.empty())
            << "[bold] the mark is in no bold face of its own" << which << "\n"
            << fonts_of(dir, pdf("key"));
        auto drawn = [&](std::string const& job) {
            run(dir, { "pdftoppm", "-r", "100", "-singlefile", pdf(job), job });
            return read_file(dir / (job + ".ppm"));
        };
        EXPECT_TRUE(drawn("students") == drawn("students-unmarked"))
            << "[plain] the students' version shows the mark" << which;
    }
    // Words marked break over lines as text does.
    EXPECT_EQ(log_of(dir / "key.log").find("Overfull \\hbox"), std::string::npos)
        << "[text] a marked line of words runs past the margin" << in;
    std::vector<std::string> const phrase = rows_of(dir, "key.pdf", 2);
    EXPECT_TRUE(std::any_of(phrase.begin(), phrase.end(),
        [](std::string const& row) { return row.starts_with("(C) Each of its twelve faces"); }))
        << "[text] " << joined(phrase);
    EXPECT_TRUE(std::any_of(phrase.begin(), phrase.end(),
        [](std::string const& row) { return row.ends_with("three of those faces."); }))
        << "[text] the marked words are not broken over two lines" << in << "\n"
        << joined(phrase);
}

// Each part of the lines, left out or changed, and the check that must
// then fail.
Mutation const marking_mutations[] = {
    { "ProblemsNotNoted",
        "\\AtBeginDocument{\\let\\akprob\\prob \\renewcommand\\prob[1]{\\akopen{#1}\\akprob{#1}}} ",
        "", "[list]" },
    { "RowsNotKept", "\\immediate\\write\\csname @auxout\\endcsname", "\\immediate\\write-1",
        "[list]" },
    { "LastProblemLost", "\\AtEndDocument{\\akclose}", "", "[list]" },
    { "LabelsNotRead", "\\newcommand\\aklabel[1]", nullptr, "[list]" },
    { "PhrasesNotRead", "\\ifdefined\\answerlines", "\\ifdefined\\undefinedanswerlines", "[list]" },
    { "FourChoicesNotRead", "\\ifdefined\\answerfour", "\\ifdefined\\undefinedanswerfour",
        "[sheet]" },
    { "ListWithoutLabels", "##1&##3\\\\", "##1&\\\\", "[list]" },
    { "ListInTheStudentsVersion", "\\newcommand\\answerlist[1][Answers]{\\ifkey",
        "\\newcommand\\answerlist[1][Answers]{\\iftrue", "[students list]" },
    { "SheetWithoutCircles", "\\node(b)[draw,circle,", "\\node(b)[circle,", "[sheet]" },
    { "MarkPlainInTheKey",
        "\\ifkey\\ifmmode\\ansbold{#1}\\else{\\color{\\sectioncolor}\\bfseries\\boldmath#1}\\fi\\else#1\\fi",
        "#1", "[colour]" },
    { "MarkedWordsInABox", "\\else{\\color{\\sectioncolor}\\bfseries\\boldmath#1}\\fi",
        "\\else\\ansbold{#1}\\fi", "[text]" },
    { "MarkedWordsFormulasNotBold", "\\bfseries\\boldmath#1}", "\\bfseries#1}", "[bold]" },
    { "MarkedInTheStudentsVersion", "\\fi\\else#1\\fi}", "\\fi\\else\\ansbold{#1}\\fi}",
        "[plain]" },
    { "SolutionNamesNoFormula",
        "\\ifmmode\\gdef\\theanswer{\\ensuremath{\\textbf{\\akmarkedlabel}\\ #1}}\\else",
        "\\ifmmode\\else", "[solution]" },
    { "SolutionNamesNoWords",
        "\\else\\gdef\\theanswer{\\ifmmode\\text{\\textbf{\\akmarkedlabel}\\ #1}\\else\\textbf{\\akmarkedlabel}\\ #1\\fi}\\fi",
        "\\fi", "[solution]" },
    { "NoWarningOfASecondMark", "\\ifnum\\akmarks=2 ", "\\ifnum\\akmarks=-1 ", "[twice]" },
    { "NoWarningOfAnUnmarkedProblem",
        "\\AtEndDocument{\\ifnum\\akmarkedproblems>0 \\akunmarked\\fi}", nullptr, "[unmarked]" },
    { "UnmarkedWarnedInAnUnmarkedBooklet", "\\AtEndDocument{\\ifnum\\akmarkedproblems>0 ",
        "\\AtEndDocument{\\iftrue ", "[false warning]" },
    { "FreeResponseWarned", "\\ifx\\aklabels\\empty\\else\\xdef\\akunmarked",
        "\\iftrue\\xdef\\akunmarked", "[false warning]" },
    { "AnswerLinesTakenTooEarly", "\\AtBeginDocument{\\let\\akanswer\\answer",
        "{\\let\\akanswer\\answer", "[stopped]" },
    { "NoRerunWarning", "\\AtEndDocument{\\ifx\\akrows\\akrowsnow", nullptr, "[rerun]" },
};

// The parts of what is made whose checks name the behaviour: a mutation
// needs only those made.
unsigned parts_judging(std::string const& caught_by)
{
    if (caught_by == "[twice]" || caught_by == "[unmarked]")
        return the_faulty_key;
    if (caught_by == "[colour]" || caught_by == "[bold]" || caught_by == "[plain]"
        || caught_by == "[text]" || caught_by == "[stopped]")
        return the_marks;
    if (caught_by == "[false warning]")
        return the_key | the_booklet;
    if (caught_by == "[students list]")
        return the_students;
    if (caught_by == "[rerun]")
        return the_first_run | the_key;
    return the_key;
}

// The lines with the other lines of a key beside them, in either order.
std::string with_key_lines(std::string const& lines, bool keep_whole_first)
{
    return keep_whole_first ? any_answer_line() + keep_whole() + lines
                            : lines + any_answer_line() + keep_whole();
}

// A list of answers and a sheet under a script's lines: the fixture's
// paper in that language with the section's lines and answer line, these
// lines, the key's line (the Persian one under xepersian) and the switch
// before them, two problems marked, the list at its start and the sheet at
// its end, typeset by the section's command. The list's rows on the first
// page, as seen() reads them: a row set from the right reads, from the
// left, the label's cell, then the heading's; and a circle for each label
// of each problem on the last page.
struct ScriptList {
    char const* job;
    char const* lines_start;
    char const* answer_line_start;
    char const* key_line_start;
    std::vector<std::pair<std::string, std::string>> marks;
    char const* heading;
    char const* name;
    std::vector<std::string> rows;
    int circles;
};

ScriptList const script_lists[] = {
    { "olimpiada", "\\usepackage[russian]{babel}",
        "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(А)}",
        "\\newcommand{\\ansboldas}[2]{\\hbox{\\color",
        { { "\\answer{3}{7}{10}{13}{22}", "\\answer{3}{7}{10}{\\correct{13}}{22}" },
            { "\\answer{6}{9}{10}{12}{15}", "\\answer{6}{\\correct{9}}{10}{12}{15}" } },
        "Ответы", "Фамилия и имя",
        { "Ответы", "Задача 1 Г", "Задача 2 Б", "Задача 3", "Задача 4", "Задача 5", "Задача 6",
            "Задача 7", "Задача 8", "Задача 9", "Задача 10" },
        50 },
    { "diagonismos", "\\usepackage[greek]{babel}",
        "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(Α)}",
        "\\newcommand{\\ansboldas}[2]{\\hbox{\\color",
        { { "\\answer{3}{7}{10}{13}{22}", "\\answer{3}{7}{10}{\\correct{13}}{22}" },
            { "\\answer{6}{9}{10}{12}{15}", "\\answer{6}{\\correct{9}}{10}{12}{15}" } },
        "Απαντήσεις", "Ονοματεπώνυμο",
        { "Απαντήσεις", "Θέμα 1 Δ", "Θέμα 2 Β", "Θέμα 3", "Θέμα 4", "Θέμα 5", "Θέμα 6", "Θέμα 7",
            "Θέμα 8", "Θέμα 9", "Θέμα 10" },
        50 },
    { "persian-paper", "\\usepackage{xepersian}",
        "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(الف)}",
        "\\newcommand{\\ansboldas}[2]{\\hbox{\\bfseries",
        { { "\\answer{5}{6}{7}{8}{9}", "\\answer{5}{6}{\\correct{7}}{8}{9}" },
            { "\\answer{1}{2}{3}{4}{6}", "\\answer{1}{\\correct{2}}{3}{4}{6}" } },
        "پاسخ‌ها", "نام",
        { "پاسخ‌ها", "پرسش ۱", "ج پرسش ۲", "پرسش ۳", "ب پرسش ۴", "پرسش ۵", "پرسش ۶" }, 30 },
    // The Arabic labels, (أ) to (هـ), on the same paper.
    { "persian-paper", "\\usepackage{xepersian}",
        "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(أ)}",
        "\\newcommand{\\ansboldas}[2]{\\hbox{\\bfseries",
        { { "\\answer{20}{30}{40}{45}{50}", "\\answer{20}{30}{\\correct{40}}{45}{50}" },
            { "\\answer{1}{2}{3}{4}{6}", "\\answer{1}{\\correct{2}}{3}{4}{6}" } },
        "الأجوبة", "الاسم",
        { "الأجوبة", "ج پرسش ۱", "پرسش ۲", "پرسش ۳", "ب پرسش ۴", "پرسش ۵", "پرسش ۶" }, 30 },
};

// The paper in its folder, typeset; judged by lists_shown.
struct ScriptMade {
    Scratch folder;
    Outcome made;
};

std::unique_ptr<ScriptMade> list_in_the_script(std::string const& lines, ScriptList const& script)
{
    auto made = std::make_unique<ScriptMade>();
    fs::path const dir = made->folder.dir;
    std::string const job = script.job;
    paper_folder(dir);
    std::string paper = read_file(fs::path(FIXTURES_DIR) / (job + ".tex"));
    paper = replaced(paper, "\\usepackage{contest}\n",
        "\\usepackage{contest}\n" + lines + guide_block(script.key_line_start).text
            + block("docs/guide.md", "\\newif\\ifkey").text + guide_block(script.lines_start).text);
    std::size_t const at = paper.find("\\newcommand{\\answer}");
    paper.replace(at, paper.find('\n', at) + 1 - at, guide_block(script.answer_line_start).text);
    for (auto const& [what, with] : script.marks)
        paper = replaced(paper, what, with);
    paper = replaced(paper, "\\begin{document}\n",
        "\\begin{document}\n\\answerlist[" + std::string(script.heading) + "]\n");
    paper = replaced(paper, "\\end{document}",
        "\\answersheet[" + std::string(script.name) + "]\n\\end{document}");
    write_file(dir / (job + ".tex"), paper);
    made->made = run(dir,
        { "env", "-u", "DISPLAY", "latexmk", "-xelatex", "-interaction=nonstopmode",
            job + ".tex" });
    return made;
}

void lists_shown(ScriptMade const& made, ScriptList const& script)
{
    std::string const job = script.job;
    fs::path const dir = made.folder.dir;
    ASSERT_EQ(made.made.status, 0) << job << ": " << made.made.out;
    std::vector<std::string> rows = rows_of(dir, job + ".pdf", 1), wanted;
    for (std::string& row : rows)
        row = seen(row);
    for (std::string const& row : script.rows)
        wanted.push_back(seen(row));
    EXPECT_EQ(joined(rows), joined(wanted)) << job << ": the list's page";
    int const last = pages_of(dir, job + ".pdf");
    EXPECT_EQ(seen(rows_of(dir, job + ".pdf", last).front()), seen(script.name))
        << job << ": the sheet's page";
    EXPECT_EQ(circles_on(dir, job + ".pdf", last), script.circles) << job << ": the sheet's page";
    EXPECT_EQ(read_file(dir / (job + ".log")).find("Missing character"), std::string::npos) << job;
}

// The key judged under each engine with the lines before the other lines
// of a key, and under pdfLaTeX after them, with the sheet before the
// problems and the list after them; each mutation judged, which must fail
// as the table says; the lists and sheets in Russian, Greek, Persian and Arabic.
// The typesetting side by side, six at a time, the judging here: a failure
// is caught on the thread that checks. A mutation makes only what its
// check needs.
void marks_each_answer_once(Block const& block)
{
    NEED_TOOLS("latexmk", "pdflatex", "xelatex", "lualatex", "pdftotext", "pdffonts", "pdftoppm",
        "pdfseparate", "pdftocairo");
    std::counting_semaphore<6> slots(6);
    auto in_turn = [&slots](std::string engine, std::string lines, unsigned parts, bool swapped) {
        slots.acquire();
        auto made = make(engine, lines, parts, swapped);
        slots.release();
        return made;
    };
    // The slowest first: the XeLaTeX papers with figures, then LuaLaTeX.
    std::vector<std::future<std::unique_ptr<ScriptMade>>> lists;
    for (ScriptList const& script : script_lists)
        lists.push_back(std::async(std::launch::async, [&slots, &block, &script] {
            slots.acquire();
            auto made = list_in_the_script(block.text, script);
            slots.release();
            return made;
        }));

    std::vector<std::pair<std::string, std::future<std::unique_ptr<Made>>>> versions;
    for (char const* engine : { "lualatex", "xelatex", "pdflatex" })
        versions.push_back({ std::string(engine) + ", the lines first",
            std::async(std::launch::async, in_turn, engine, with_key_lines(block.text, false),
                every_part, false) });
    versions.push_back({ "pdflatex, the lines last, the sheet first and the list last",
        std::async(std::launch::async, in_turn, "pdflatex", with_key_lines(block.text, true),
            the_key | the_students | the_faulty_key, true) });
    std::vector<std::future<std::unique_ptr<Made>>> mutants;
    for (Mutation const& mutation : marking_mutations)
        mutants.push_back(std::async(std::launch::async, in_turn, "pdflatex",
            with_key_lines(mutated(block.text, mutation), false), parts_judging(mutation.caught_by),
            false));
    for (auto& [name, made] : versions) {
        SCOPED_TRACE(name);
        judge(*made.get());
    }
    for (std::size_t i = 0; i < mutants.size(); ++i) {
        std::unique_ptr<Made> const made = mutants[i].get();
        EXPECT_TRUE(fails_naming([&] { judge(*made); }, marking_mutations[i].caught_by))
            << marking_mutations[i].name;
    }
    for (std::size_t i = 0; i < lists.size(); ++i)
        lists_shown(*lists[i].get(), script_lists[i]);
}

} // namespace

std::vector<Row> guide_key_rows()
{
    return {
        { "EachAnswerMarkedOnce", "docs/guide.md", marking_line, marks_each_answer_once },
        // The guide's problem is the key's first, word for word, which
        // EachAnswerMarkedOnce typesets with the lines and judges.
        { "AProblemWithItsAnswerMarked", "docs/guide.md",
            "\\prob{Problem 1}\n\nA fair coin is tossed twice. What is the probability of exactly "
            "one head?\n\n\\answer{0}{\\tfrac14}{\\tfrac13}{\\correct{\\tfrac12}}{\\tfrac34}",
            [](Block const& block) {
                EXPECT_NE(read_file(fs::path(FIXTURES_DIR) / "answer-key.tex").find(block.text),
                    std::string::npos)
                    << "tests/fixtures/answer-key.tex does not hold the guide's problem:\n"
                    << block.text;
            } },
    };
}

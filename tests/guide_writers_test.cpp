// Every line the guide gives a writer, pasted at once, as writers paste them:
// for each writer the guide has a section for, a key in the writer's
// language (tests/fixtures/writers/) with the section's lines, the general
// lines for real material and the key's lines, in the guide's order and
// reversed, typeset with the writer's command and as both versions with the
// guide's one command for both, and judged on the page. Each line left out
// must then fail the check of what it gives, by name. The tex tier's
// (GuideWriters/*).

#include "docs.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <future>
#include <memory>
#include <optional>
#include <set>

namespace {

// A block of the guide that a writer pastes: the block whose text starts so
// and, where two sections give blocks that start alike, whose leading
// paragraph names the writer's language. Where the guide gives none, the
// case fails, naming it.
struct Wanted {
    std::string start;
    std::string near = "";
};

// A writer the guide has a section for, and what their booklet must show.
struct Writer {
    char const* name;
    char const* fixture; // in tests/fixtures/writers/
    std::string engine; // latexmk's flag for the writer's engine
    Wanted command; // the writer's one command
    std::vector<Wanted> lines; // the section's blocks and the others the writer pastes
    char const* answer_line; // how the section's line 4 starts, or nullptr
    std::string solution; // \sol's heading in the language
    char const* title_font; // as pdffonts names it
    std::vector<char const*> needs; // the language's TeX files, for kpsewhich
    bool hyphenates = false; // the section gives babel's hyphenation
    bool right_to_left = false;
    std::string digits = "0123456789"; // the notes' numbers are set in
    // What leaving out a line fails where it is not what the rules below
    // say for every writer: the line's part, and the failure (nullptr: the
    // guide says the writer's engine does without it, and nothing fails).
    std::vector<std::pair<char const*, char const*>> caught_by = {};
};

// The general lines for real material and the key's, by how their blocks
// start.
std::vector<Wanted> const general = {
    { "\\normalem" },
    { "\\newif\\ifprobopen" },
    { "\\begin{asydef}\npathpen = black;" },
};
Wanted const any_answer { "\\newcommand{\\ansboldas}[2]{\\hbox{\\color" };
Wanted const persian_answer { "\\newcommand{\\ansboldas}[2]{\\hbox{\\bfseries" };
Wanted const key_switch { "\\newif\\ifkey" };
// The title line of Engines, for XeLaTeX and LuaLaTeX.
Wanted const title_line {
    "\\PassOptionsToPackage{no-math}{fontspec}\\usepackage{fontspec}\\renewfontfamily\\alegreyafont"
};
// The lines that give LuaLaTeX figures' labels the writer's script.
Wanted const lualatex_figures { "\\begin{asydef}\nsettings.tex=\"lualatex\";" };

std::vector<Wanted> with(std::vector<Wanted> lines, std::vector<Wanted> const& more)
{
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

// The title line loads fontspec, whose \setmainfont the section's next
// lines call: without it the run stops there.
std::vector<std::pair<char const*, char const*>> const fontspec_first = {
    { "\\renewfontfamily\\alegreyafont", "Undefined control sequence" },
};

Wanted const figures_command { "latexmk -pdf contest-paper.tex" };
Wanted const chinese_command { "latexmk -xelatex yea.tex" };
// Japanese and Korean's one command.
Wanted const lualatex_command { "latexmk -lualatex yea.tex" };

Wanted const vietnamese_command { "latexmk -xelatex", "Vietnamese" };
std::vector<Wanted> const vietnamese_lines = with(general,
    { any_answer, key_switch, title_line,
        { "\\renewcommand{\\sol}{\\undsec{Lời giải}", "Vietnamese" } });

std::vector<Writer> const writers = {
    { "EnglishPdfLaTeX", "english.tex", "-pdf", figures_command,
        with(general, { any_answer, key_switch }), nullptr, "Solution", "Alegreya", {} },
    { "EnglishXeLaTeX", "english.tex", "-xelatex", figures_command,
        with(general, { any_answer, key_switch, title_line }), nullptr, "Solution", "Alegreya",
        {} },
    { "Russian", "russian.tex", "-xelatex", { "latexmk -xelatex olimpiada.tex" },
        with(general, { any_answer, key_switch, { "\\usepackage[russian]{babel}" } }),
        "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(А)}", "Решение", "Alegreya",
        { "russianb.ldf" }, true, false, "0123456789", fontspec_first },
    { "Greek", "greek.tex", "-xelatex", { "latexmk -xelatex diagonismos.tex" },
        with(general, { any_answer, key_switch, { "\\usepackage[greek]{babel}" } }),
        "\\newcommand{\\answer}[5]{\\vspace{0.2cm}$\\textbf{(Α)}", "Λύση", "Alegreya",
        { "greek.ldf" }, true, false, "0123456789", fontspec_first },
    { "Chinese", "chinese.tex", "-xelatex", chinese_command,
        with(general,
            { any_answer, key_switch,
                { "\\PassOptionsToPackage{no-math}{fontspec}\n\\usepackage{ctex}" } }),
        nullptr, "解答", "Alegreya", { "ctex.sty" } },
    { "Japanese", "japanese.tex", "-lualatex", lualatex_command,
        with(general,
            { any_answer, key_switch, title_line, { "\\usepackage{luatexja}" },
                { "\\renewcommand{\\sol}{\\undsec{解答}", "Japanese" }, lualatex_figures }),
        nullptr, "解答", "Alegreya", { "luatexja.sty" } },
    { "Korean", "korean.tex", "-lualatex", lualatex_command,
        with(general,
            { any_answer, key_switch, title_line,
                { "\\PassOptionsToPackage{no-math}{fontspec}\n\\usepackage{kotex}" },
                { "\\renewcommand{\\sol}{\\undsec{풀이}", "Korean" }, lualatex_figures }),
        nullptr, "풀이", "Alegreya", { "kotex.sty" } },
    { "Persian", "persian.tex", "-xelatex", chinese_command,
        with(general, { persian_answer, key_switch, { "\\usepackage{xepersian}" } }),
        "\\newcommand{\\answer}[5]{\\par\\vspace{0.2cm}\\textbf{(الف)}", "حل", "FreeFarsi",
        { "xepersian.sty", "FreeFarsi.ttf" }, false, true, "۰۱۲۳۴۵۶۷۸۹" },
    // Sent to XeLaTeX or LuaLaTeX: both.
    { "VietnameseXeLaTeX", "vietnamese.tex", "-xelatex", vietnamese_command, vietnamese_lines,
        nullptr, "Lời giải", "Alegreya", {}, false, false, "0123456789",
        { { "settings.tex=", nullptr } } },
    { "VietnameseLuaLaTeX", "vietnamese.tex", "-lualatex", vietnamese_command, vietnamese_lines,
        nullptr, "Lời giải", "Alegreya", {} },
};

// A block of the guide, with its place in it.
struct Found {
    std::size_t at;
    Block block;
};

// The guide's block that is wanted, or nothing.
std::optional<Found> find_block(std::vector<Block> const& blocks, Wanted const& wanted)
{
    for (std::size_t at = 0; at < blocks.size(); ++at)
        if (blocks[at].text.starts_with(wanted.start)
            && (wanted.near.empty() || blocks[at].lead.find(wanted.near) != std::string::npos))
            return Found { at, blocks[at] };
    return std::nullopt;
}

// The writer's blocks in the guide's order; a wanted block the guide does
// not give fails, but where a block pasted already holds its line.
std::vector<Found> writers_blocks(Writer const& writer, std::vector<Block> const& blocks)
{
    std::vector<Found> found;
    std::vector<Wanted> missing;
    for (Wanted const& wanted : writer.lines) {
        std::optional<Found> block = find_block(blocks, wanted);
        if (block)
            found.push_back(*block);
        else
            missing.push_back(wanted);
    }
    for (Wanted const& wanted : missing) {
        bool const held = std::any_of(found.begin(), found.end(), [&](Found const& block) {
            return block.block.text.find(wanted.start) != std::string::npos;
        });
        if (!held)
            ADD_FAILURE() << "[guide] docs/guide.md gives " << writer.name
                          << " writers no block that starts with " << wanted.start
                          << (wanted.near.empty() ? "" : " after a paragraph on " + wanted.near);
    }
    std::sort(
        found.begin(), found.end(), [](Found const& a, Found const& b) { return a.at < b.at; });
    return found;
}

// The writer's one command, as the guide gives it, for the writer's engine:
// latexmk's engine flag made the writer's, as the guide says for both
// versions under XeLaTeX.
std::string for_the_engine(std::string command, std::string const& engine)
{
    return std::regex_replace(command, std::regex("-(pdf|xelatex|lualatex) "), engine + " ");
}

std::string writers_command(Writer const& writer, std::vector<Block> const& blocks)
{
    if (std::optional<Found> found = find_block(blocks, writer.command))
        return for_the_engine(found->block.text, writer.engine);
    ADD_FAILURE() << "[guide] docs/guide.md gives " << writer.name
                  << " writers no command that starts with " << writer.command.start;
    return "";
}

// What the paper holds, read from its source, for the checks to look for.
struct Note {
    std::string mark; // the two characters before the mark
    std::string number;
    std::string text;
    // The letters beyond ASCII right before the mark, to the last space or
    // non-joiner: in text set from the right, pdftotext gives the mark
    // beside them in the order the page was set alone.
    std::string word;
};
struct Paper {
    std::string source;
    std::string title;
    std::vector<std::string> headings; // the rounds' and the problems'
    std::vector<std::string> rounds;
    std::vector<std::string> labels; // the figure's, set by label("...")
    std::vector<Note> notes;
    std::string long_problem; // the heading of the problem whose solution is longest,
    std::string long_statement; // the words its statement starts with,
    std::string long_choice; // its last choice,
    std::string long_end; // and the last line of its solution
    int solutions = 0;
};

// The last two characters a reader sees before the position, without the
// signs of TeX that a formula's end leaves there ($400$ m).
std::string seen_before(std::string const& source, std::size_t at)
{
    std::vector<char32_t> before
        = characters(std::regex_replace(seen(source.substr(0, at)), std::regex(R"([$\\{}])"), ""));
    std::string two;
    for (std::size_t i = before.size() < 2 ? 0 : before.size() - 2; i < before.size(); ++i)
        two += utf8(before[i]);
    return two;
}

std::string word_before(std::string const& source, std::size_t at)
{
    std::vector<char32_t> const before = characters(source.substr(0, at));
    std::size_t start = before.size();
    while (start > 0 && before[start - 1] > 0x7f && !unseen(before[start - 1]))
        --start;
    std::string word;
    for (std::size_t i = start; i < before.size(); ++i)
        word += utf8(before[i]);
    return seen(word);
}

// Each of the pattern's first group in the text.
std::vector<std::string> all_of(std::string const& text, std::string const& pattern)
{
    std::vector<std::string> found;
    std::regex const re(pattern);
    for (auto at = std::sregex_iterator(text.begin(), text.end(), re); at != std::sregex_iterator();
         ++at)
        found.push_back((*at)[1]);
    return found;
}

Paper read_paper(Writer const& writer)
{
    Paper paper;
    paper.source = read_file(fs::path(FIXTURES_DIR) / "writers" / writer.fixture);
    std::string const& source = paper.source;
    paper.title = all_of(source, R"(\\titulate\{([^}]*)\})").at(0);
    paper.rounds = all_of(source, R"(\\roundheader\{([^}]*)\})");
    paper.headings = paper.rounds;
    for (std::string const& problem : all_of(source, R"(\\prob\{([^}]*)\})"))
        paper.headings.push_back(problem);
    paper.labels = all_of(source, R"re(label\("([^"]*)")re");
    // A note with its own number, and a mark with its text apart: the
    // counter's first note, since a note with its own number does not step it.
    std::smatch found;
    if (std::regex_search(source, found, std::regex(R"(\\footnote\[([0-9]+)\]\{([^}]*)\})")))
        paper.notes.push_back({ seen_before(source, found.position(0)), found[1].str(),
            found[2].str(), word_before(source, found.position(0)) });
    std::size_t const mark = source.find("\\footnotemark", source.find("\\begin{document}"));
    if (mark != std::string::npos
        && std::regex_search(source, found, std::regex(R"(\\footnotetext\{([^}]*)\})")))
        paper.notes.push_back(
            { seen_before(source, mark), "1", found[1].str(), word_before(source, mark) });
    paper.solutions = times_found(source, "\n\\sol\n");
    std::size_t longest = 0;
    std::regex const problem(
        R"(\\prob\{([^}]*)\}([^]*?)(?=\\prob\{|\\roundheader\{|\\end\{document\}))");
    for (auto at = std::sregex_iterator(source.begin(), source.end(), problem);
         at != std::sregex_iterator(); ++at) {
        std::string const text = (*at)[2];
        std::size_t const sol = text.find("\n\\sol\n");
        std::size_t const end = text.find("\n\\fi", sol);
        if (sol == std::string::npos || end == std::string::npos || end - sol < longest)
            continue;
        longest = end - sol;
        paper.long_problem = (*at)[1];
        std::smatch words;
        std::regex_search(text, words, std::regex(R"(^\s*([^$\\\n]+))"));
        paper.long_statement = words[1];
        std::smatch choice;
        std::regex_search(text, choice, std::regex(R"(\\answer\{.*\}\{([^{}]*)\}\n)"));
        paper.long_choice = choice[1];
        paper.long_end
            = text.substr(text.rfind('\n', end - 1) + 1, end - text.rfind('\n', end - 1) - 1);
    }
    EXPECT_FALSE(paper.long_problem.empty()) << writer.fixture << " has no solution";
    EXPECT_EQ(paper.notes.size(), 2u) << writer.fixture << " lacks its notes";
    return paper;
}

// The number in the writer's digits.
std::string in_digits(Writer const& writer, std::string const& number)
{
    std::vector<char32_t> const digits = characters(writer.digits);
    std::string set;
    for (char c : number)
        set += utf8(digits.at(c - '0'));
    return set;
}

// The characters beyond ASCII that the page must show: the paper's, from
// \begin{document} on, but its comments, and but the solutions in the
// students' version.
std::set<char32_t> written(Paper const& paper, bool key)
{
    std::string body = paper.source.substr(paper.source.find("\\begin{document}"));
    if (!key)
        body = std::regex_replace(body, std::regex(R"(\\ifkey\n[^]*?\n\\fi\n)"), "");
    std::set<char32_t> found;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("%"))
            for (char32_t c : characters(seen(line)))
                if (c > 0x7f)
                    found.insert(c);
    return found;
}

// The first page (from 1) whose text holds the phrase, as seen, or 0.
int page_with(std::vector<std::string> const& pages, std::string const& phrase)
{
    std::string const wanted = seen(phrase);
    for (std::size_t page = 0; page < pages.size(); ++page)
        if (pages[page].find(wanted) != std::string::npos)
            return int(page) + 1;
    return 0;
}

// Whether the text holds the two side by side: in that order, or, in text
// set from the right, in either.
bool beside(std::string const& text, std::string const& first, std::string const& second,
    bool right_to_left)
{
    return text.find(first + second) != std::string::npos
        || (right_to_left && text.find(second + first) != std::string::npos);
}

// The choices' labels that a line 4 sets, "(А)" and so on.
std::vector<std::string> labels_of(std::string const& answer_line)
{
    return all_of(answer_line, R"(\\textbf\{\(([^)]*)\)\})");
}

// The PDF of the job typeset in dir, judged as the key or the students'
// version; each failure starts with what it catches, in brackets, which the
// mutations name.
void judge(fs::path const& dir, Outcome const& made, std::string const& job, bool key,
    Writer const& writer, Paper const& paper, std::vector<std::string> const& answer_labels)
{
    std::string const pdf = job + ".pdf";
    std::string const in = " in " + pdf;
    if (stopped(dir, made, job))
        return;
    std::string const log = read_file(dir / (job + ".log"));
    std::smatch missing;
    EXPECT_FALSE(std::regex_search(log, missing, std::regex("Missing character[^\n]*")))
        << "[missing] " << missing[0] << in;

    // The pages as pdftotext reads them, and in the order they were set,
    // where a heading split by wide space is read whole.
    std::vector<std::string> pages, raw;
    for (int page = 1, count = pages_of(dir, pdf); page <= count; ++page) {
        pages.push_back(seen(page_text(dir, pdf, "", page, page)));
        raw.push_back(seen(page_text(dir, pdf, "-raw", page, page)));
    }
    std::string all, all_raw;
    for (std::size_t page = 0; page < pages.size(); ++page) {
        all += pages[page];
        all_raw += raw[page];
    }

    std::set<char32_t> const wanted = written(paper, key);
    std::string lost;
    for (char32_t c : wanted)
        if (all.find(utf8(c)) == std::string::npos)
            lost += utf8(c);
    EXPECT_EQ(lost, "") << "[text] of the " << wanted.size()
                        << " characters beyond ASCII of the paper, these are not on the page" << in;

    EXPECT_TRUE(pages.at(0).find(seen(paper.title)) != std::string::npos
        || raw.at(0).find(seen(paper.title)) != std::string::npos)
        << "[headings] the first page has no title " << paper.title << in;
    for (std::string const& heading : paper.headings)
        EXPECT_TRUE(all.find(seen(heading)) != std::string::npos
            || all_raw.find(seen(heading)) != std::string::npos)
            << "[headings] no " << heading << in;

    EXPECT_NE(fonts_of(dir, pdf).find(writer.title_font), std::string::npos)
        << "[title font] no " << writer.title_font << in << ":\n"
        << fonts_of(dir, pdf);
    EXPECT_EQ(rules_on_the_first_page(dir, pdf), 0) << "[italics] \\emph is underlined" << in;
    if (writer.hyphenates) {
        EXPECT_TRUE(hyphenated(page_text(dir, pdf, "-layout"), 0x80, 0x10ffff))
            << "[hyphenation] no word of the script is broken at a line's end" << in;
    }
    for (std::string const& label : answer_labels)
        EXPECT_TRUE(all.find(seen("(" + label + ")")) != std::string::npos
            || (writer.right_to_left
                && (all.find(seen(")" + label + "(")) != std::string::npos
                    || all.find(seen("(" + reversed(label) + ")")) != std::string::npos)))
            << "[answer] no choice labelled (" << label << ")" << in;

    // The figure drawn, with its labels in the script in it.
    std::string const figure = job + "-1.pdf";
    if (!fs::exists(dir / figure))
        ADD_FAILURE() << "[figure] not drawn: no " << figure;
    else {
        std::string const drawn = seen(text_of(dir, figure));
        for (std::string const& label : paper.labels) {
            std::string lost_label;
            for (char32_t c : characters(seen(label)))
                if ((c > 0x7f || label.find('$') == std::string::npos) && c != '$'
                    && drawn.find(utf8(c)) == std::string::npos)
                    lost_label += utf8(c);
            EXPECT_EQ(lost_label, "") << "[figure] the label " << label
                                      << " is not whole in the figure, which reads " << drawn;
        }
    }
    EXPECT_EQ(vivid_pixels(dir, pdf), 0) << "[black figures] " << vivid_found(dir, pdf) << in;

    // Notes with their numbers: each once, its number beside its text, and
    // its mark, with the number, on the page of its text.
    for (Note const& note : paper.notes) {
        std::string const number = in_digits(writer, note.number);
        int const page = page_with(pages, note.text);
        EXPECT_EQ(times_found(all, seen(note.text)), 1)
            << "[footnote] not once: " << note.text << in;
        if (page == 0)
            continue;
        EXPECT_TRUE(beside(pages[page - 1], number, seen(note.text), writer.right_to_left))
            << "[footnote] the note " << note.text << " is not numbered " << number << in;
        EXPECT_TRUE(writer.right_to_left ? beside(raw[page - 1], note.word, number, true)
                                         : beside(pages[page - 1], note.mark, number, false))
            << "[footnote] the mark " << number << " after " << note.mark
            << " is not on the page of its note " << note.text << in;
    }

    // The solutions: headed in the language in the key, none in the
    // students' version.
    int const headed = times_found(all, seen(writer.solution))
        - times_found(seen(paper.source.substr(paper.source.find("\\begin{document}"))),
            seen(writer.solution));
    if (key) {
        EXPECT_EQ(headed, paper.solutions)
            << "[solution] not every solution is headed " << writer.solution << in;
        if (writer.solution != "Solution") {
            EXPECT_EQ(all.find("Solution"), std::string::npos)
                << "[solution] a solution is headed in English" << in;
        }
    } else {
        EXPECT_EQ(page_with(pages, paper.long_end), 0)
            << "[versions] the students' version holds a solution" << in;
    }

    // Problems kept whole: every page after the title's begins with a
    // heading, but those the long solution runs on to, and that problem's
    // statement and choices share its heading's page.
    // Its heading with its first words: a round's heading may hold the
    // problem's (第1問〜第4問).
    int const long_start = page_with(pages, paper.long_problem + paper.long_statement);
    int const long_end = key ? page_with(pages, paper.long_end) : 0;
    if (key) {
        EXPECT_GT(long_end, long_start)
            << "[whole] the long solution does not run past its page: the case shows nothing" << in;
        EXPECT_EQ(page_with(pages, paper.long_choice), long_start)
            << "[whole] the choices of " << paper.long_problem << " are not on its page" << in;
    }
    std::vector<std::string> const first = first_lines(dir, pdf);
    for (std::size_t page = 1; page < first.size(); ++page) {
        if (int(page) + 1 > long_start && int(page) + 1 <= long_end)
            continue;
        std::string const line = seen(first[page]);
        EXPECT_TRUE(std::any_of(paper.headings.begin(), paper.headings.end(),
            [&](std::string const& heading) { return line.starts_with(seen(heading)); }))
            << "[whole] page " << page + 1 << " begins inside a problem: " << first[page] << in;
    }
}

// What leaving out a line of the writer's must fail: the check of what the
// line gives, or TeX's own error where the run cannot go on without it. The
// first rule whose text the line holds names it.
std::pair<char const*, char const*> const caught_by[] = {
    { "pathpen = black;", "[black figures]" },
    // Under LuaLaTeX pdfLaTeX sets the figures' labels, and stops on the
    // script's letters.
    { "settings.tex=", "[stopped]" },
    { "texpreamble(", "[figure]" },
    { "\\begin{asydef}", "[stopped]" },
    { "\\end{asydef}", "[stopped]" },
    { "\\normalem", "[italics]" },
    // The other lines that keep problems whole call what the first defines.
    { "\\newif\\ifprobopen", "Undefined control sequence" },
    { "\\let\\contestnewpage", "You can't use `\\end' in internal vertical mode" },
    { "\\let\\contestsol", "[whole]" },
    { "\\let\\contestfootnote", "[footnote]" },
    { "\\contestfootnotetext", "[footnote]" },
    // The paper's figure stands in a float, as pasted material has it.
    { "\\renewenvironment{figure}", "Not in outer par mode" },
    // The paper marks 90^\circ, which the package's \ansbold stops on.
    { "\\newcommand{\\ansboldas}", "Missing { inserted" },
    { "\\newif\\ifkey", "Undefined control sequence" },
    { "\\keytrue", "[solution]" },
    { "\\renewfontfamily\\alegreyafont", "[title font]" },
    { "\\DeclareRobustCommand{\\alegreyafont}", "[headings]" },
    { "\\renewcommand{\\sol}", "[solution]" },
    { "{babel}", "[hyphenation]" },
    { "\\setmainfont", "[missing]" },
    { "\\settextfont", "You have not specified any font" },
    { "\\setsansfont", "[missing]" },
    { "\\DeclareSymbolFont{greekletters}", "[missing]" },
    { "\\usepackage{ctex}", "[missing]" },
    { "\\usepackage{luatexja}", "[missing]" },
    { "\\usepackage{kotex}", "[missing]" },
    { "\\usepackage{xepersian}", "[stopped]" },
    { "\\newcommand{\\answer}", "[answer]" },
};

char const* check_of(Writer const& writer, std::string const& line)
{
    for (auto const& [part, check] : writer.caught_by)
        if (line.find(part) != std::string::npos)
            return check == nullptr ? "" : check;
    if (line == "\\PassOptionsToPackage{no-math}{fontspec}")
        return "Command `\\mathdollar' already defined";
    for (auto const& [part, check] : caught_by)
        if (line.find(part) != std::string::npos)
            return check;
    return nullptr;
}

// At most six typesets at once on the machine, whatever else ctest runs
// beside this case: a typeset holds a lock on one of six files in the build
// folder while it runs.
class Slot {
public:
    Slot()
    {
        for (;;) {
            for (int i = 0; i < 6; ++i) {
                std::string const path
                    = std::string(BUILD_DIR) + "/guide-writers-slot-" + std::to_string(i);
                int const fd = ::open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
                if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    fd_ = fd;
                    return;
                }
                if (fd >= 0)
                    ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    ~Slot() { ::close(fd_); }
    Slot(Slot const&) = delete;
    Slot& operator=(Slot const&) = delete;

private:
    int fd_ = -1;
};

// A writer's folder with the paper and the lines, where the command runs.
struct Typeset {
    std::unique_ptr<Scratch> scratch;
    std::future<Outcome> made;
};

Typeset start(Paper const& paper, std::string const& lines, std::string const& answer_line,
    std::string const& command)
{
    Typeset typeset { std::make_unique<Scratch>(), {} };
    fs::path const dir = typeset.scratch->dir;
    paper_folder(dir);
    std::string document
        = replaced(paper.source, "\\usepackage{contest}\n", "\\usepackage{contest}\n" + lines);
    if (!answer_line.empty())
        document = with_answer_line(document, Block { "", "", answer_line, "" });
    // Under each name the command gives the document.
    for (std::string const& name : all_of(command, R"(([A-Za-z0-9_-]+\.tex))"))
        write_file(dir / name, document);
    typeset.made = std::async(std::launch::async, [dir, command] {
        Slot const slot;
        // As a writer on a server runs it, with no display; its input is empty.
        return sh(dir, "unset DISPLAY; " + command);
    });
    return typeset;
}

std::string job_of(std::string const& command)
{
    std::smatch found;
    std::regex_search(command, found, std::regex(R"(([A-Za-z0-9_-]+)\.tex)"));
    return found[1];
}

std::string joined(std::vector<Found> const& blocks)
{
    std::string text;
    for (Found const& found : blocks)
        text += found.block.text;
    return text;
}

class EveryLineAtOnce : public testing::TestWithParam<Writer> { };

// Catches a line of the guide that undoes another when both are pasted,
// in the guide's order or the other way round (the keep-whole block above
// a section's \sol, the notes' line beside \footnote[3]), a section that
// leaves its writer's key in English or its figures undrawn, a command
// that makes no figure or no version, and a line whose absence nothing on
// the page would show.
TEST_P(EveryLineAtOnce, InAnyOrderBothVersions)
{
    Writer const& writer = GetParam();
    std::string const binary = writer.engine == "-pdf" ? "pdflatex" : writer.engine.substr(1);
    NEED_TOOLS("latexmk", binary.c_str(), "asy", "pdftotext", "pdffonts", "pdftoppm", "pdfinfo");
    for (char const* file : writer.needs)
        if (run(SOURCE_DIR, { "kpsewhich", file }).out.empty())
            SKIP_OR_FAIL(file << " is not installed (script/setup tex installs it)");

    std::vector<Block> const blocks = blocks_of("docs/guide.md");
    std::vector<Found> in_order = writers_blocks(writer, blocks);
    std::vector<Found> other_way = in_order;
    std::reverse(other_way.begin(), other_way.end());
    std::string const answer_line
        = writer.answer_line == nullptr ? "" : guide_block(writer.answer_line).text;
    std::vector<std::string> const labels = labels_of(answer_line);
    std::string const command = writers_command(writer, blocks);
    std::string const both
        = for_the_engine(guide_block("latexmk -pdf -jobname=yea-key").text, writer.engine);
    ASSERT_FALSE(command.empty());
    Paper const paper = read_paper(writer);
    if (writer.solution != "Solution") {
        EXPECT_NE(joined(in_order).find("\\undsec{" + writer.solution + "}"), std::string::npos)
            << "[guide] no line the guide gives " << writer.name << " writers heads a solution "
            << writer.solution;
    }

    // Both orders, each with the writer's command and as both versions.
    struct Order {
        char const* name;
        std::string lines;
    };
    Order const orders[] = { { "the guide's order", joined(in_order) },
        { "the other way round", joined(other_way) } };
    std::vector<Typeset> whole;
    for (Order const& order : orders) {
        whole.push_back(start(paper, order.lines, answer_line, command));
        whole.push_back(start(paper, order.lines, answer_line, both));
    }
    // Each line left out, the other way round, where a section's lines
    // stand before the general ones, as the sections say they go.
    std::vector<std::string> lines;
    {
        std::istringstream each(orders[1].lines);
        for (std::string line; std::getline(each, line);)
            lines.push_back(line);
    }
    if (!answer_line.empty())
        lines.push_back(answer_line.substr(0, answer_line.find('\n')));
    std::vector<Typeset> mutants;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string fewer;
        for (std::size_t j = 0; j < lines.size(); ++j)
            if (j != i && (answer_line.empty() || j + 1 < lines.size()))
                fewer += lines[j] + "\n";
        bool const line4 = !answer_line.empty() && i + 1 == lines.size();
        mutants.push_back(start(paper, fewer, line4 ? "" : answer_line, command));
    }

    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(orders[i].name);
        Typeset& alone = whole[2 * i];
        judge(alone.scratch->dir, alone.made.get(), job_of(command), true, writer, paper, labels);
        Typeset& versions = whole[2 * i + 1];
        Outcome const made = versions.made.get();
        for (bool const key : { true, false })
            judge(versions.scratch->dir, made, key ? "yea-key" : "yea-students", key, writer, paper,
                labels);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        char const* const check = check_of(writer, lines[i]);
        Outcome const made = mutants[i].made.get();
        if (check == nullptr) {
            ADD_FAILURE() << "[guide] no check is named for the line " << lines[i];
            continue;
        }
        if (*check == '\0')
            continue; // the guide says the writer's engine needs it not
        EXPECT_TRUE(fails_naming(
            [&] {
                judge(mutants[i].scratch->dir, made, job_of(command), true, writer, paper, labels);
            },
            check))
            << "left out: " << lines[i].substr(0, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(GuideWriters, EveryLineAtOnce, testing::ValuesIn(writers), ByName());

} // namespace

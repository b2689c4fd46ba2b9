// booklet: writes an empty multiple-choice contest booklet, "yea.tex" and the
// style package it loads, "contest.sty", into the current directory.
//
// The LaTeX is kept as it appears in the output: raw string literals, in file
// order. Lines that end in a space are written on their own, with the space as
// a separate " " so that no editor can trim it away.
//
// Each insertion stays well under 1 KiB: the file stream would hand a larger
// one straight to the system, and each file is meant to reach the disk in one
// write when it is closed.

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

void contest();

#ifndef _WIN32
// Started with standard input, output or error closed (2>&- in a shell, or by
// a careless service), the first file opened would take that number, and a
// message meant for standard error would land inside it. One poll tells
// whether any is closed. Each open takes the lowest free number, so opening
// until a number above 2 comes back holds every closed one, even where poll
// is refused: with the root folder read-only, where no write can land, not
// even one through a name that leads to the closed stream (/dev/stdout), else
// with /dev/null. Where nothing could hold a closed standard error, a file
// may take its number, and no message is written to it.
static bool const messages_to_stderr = [] {
    pollfd streams[] = { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 } };
    if (poll(streams, 3, 0) >= 0
        && ((streams[0].revents | streams[1].revents | streams[2].revents) & POLLNVAL) == 0)
        return true;
    for (;;) {
        int held = open("/", O_RDONLY);
        if (held < 0)
            held = open("/dev/null", O_RDWR);
        if (held < 0)
            return fcntl(2, F_GETFD) != -1;
        if (held > 2) {
            close(held);
            return true;
        }
    }
}();
#else
static bool const messages_to_stderr = true;
#endif

// Both files are created or emptied before either is written. An open that
// fails keeps its reason here, before another call can overwrite errno.
std::ofstream fout("yea.tex");
int const fout_error = fout.is_open() ? 0 : errno;
std::ofstream pack("contest.sty");
int const pack_error = pack.is_open() ? 0 : errno;

// One line on standard error; where it cannot take the line, the status
// still tells.
static void report(char const* name, char const* reason)
{
    if (messages_to_stderr)
        std::fprintf(stderr, "booklet: cannot write %s: %s\n", name, reason);
}

// Closes the stream, so that a failure to flush shows. Returns 0 where the
// file reached the disk in full, else the reason: the open's, the system's,
// or -1 where the stream gave none.
static int finish(std::ofstream& out, int open_error)
{
    if (open_error != 0)
        return open_error;
    errno = 0;
    out.close();
    if (out)
        return 0;
    return errno != 0 ? errno : -1;
}

static void report_failure(char const* name, int error)
{
    report(name, error > 0 ? std::strerror(error) : "write error");
}

// What a name leads to once both texts are written: whether the system says
// it is a file that keeps each byte at its place (a pipe, FIFO, terminal or
// device takes both texts one after the other), its identity, and its first
// bytes. Only such a file is read, and at offset 0, so nothing
// is taken from a reader or a terminal, and a run in the background is never
// stopped for reading one.
struct Seen {
    bool regular = false;
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    char head[25];
    std::size_t got = 0;
    bool starts_with(char const* text) const
    {
        std::size_t const size = std::strlen(text);
        return got >= size && std::memcmp(head, text, size) == 0;
    }
};

#ifndef _WIN32
static Seen look(char const* name)
{
    Seen seen;
    struct stat status;
    if (stat(name, &status) != 0)
        return seen;
    seen.regular = S_ISREG(status.st_mode);
    seen.device = status.st_dev;
    seen.file = status.st_ino;
    if (!seen.regular)
        return seen;
    int const in = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (in < 0)
        return seen;
    ssize_t got;
    do
        got = pread(in, seen.head, sizeof seen.head, 0);
    while (got < 0 && errno == EINTR);
    close(in);
    seen.got = got > 0 ? std::size_t(got) : 0;
    return seen;
}
#else
static Seen look(char const* name)
{
    Seen seen;
    // Read where reading is allowed; asked for nothing, the system still
    // tells which file a name leads to.
    DWORD const share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileA(
        name, GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    bool const readable = file != INVALID_HANDLE_VALUE;
    if (!readable)
        file = CreateFileA(
            name, 0, share, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return seen;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(file, &info)) {
        seen.regular = GetFileType(file) == FILE_TYPE_DISK
            && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
        seen.device = info.dwVolumeSerialNumber;
        seen.file = std::uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        DWORD got = 0;
        if (readable && seen.regular && ReadFile(file, seen.head, sizeof seen.head, &got, nullptr))
            seen.got = got;
    }
    CloseHandle(file);
    return seen;
}
#endif

// Whether yea.tex and contest.sty are one file under two names, once both are
// written. Written last, the document lands over the start of the package in
// such a file, whatever the file system says of inode numbers (FUSE, network
// file systems and Windows may give none, or one to two files). Two files of
// their own start with their own texts. Where the bytes cannot tell (a read
// refused, or another run emptying or writing the file at that moment), the
// system's file identities decide. Bytes that say two files while the
// identities say one are read again: another run may have written between
// the two reads.
static bool one_file()
{
    static char const document_start[] = R"(\documentclass{article})";
    static char const package_start[] = R"(\ProvidesPackage{contest})";
    for (int tries = 0; tries < 3; ++tries) {
        Seen const package = look("contest.sty");
        Seen const document = look("yea.tex");
        if (package.starts_with(document_start))
            return true;
        bool const one_identity = package.regular && document.regular
            && package.device == document.device && package.file == document.file;
        if (!package.starts_with(package_start) || !document.starts_with(document_start))
            return one_identity;
        if (!one_identity)
            return false;
    }
    return false;
}

int main()
{
    // Past a file-size limit (ulimit -f), or writing to a pipe or FIFO whose
    // reader has gone, the system would kill the program in the middle of a
    // write; ignored, the write fails with EFBIG or EPIPE instead, and that
    // file is reported while the other is still written.
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
    fout << R"(\documentclass{article}
\usepackage{contest}

\newcommand{\answer}[5]{\vspace{0.2cm}$\textbf{(A)}\ #1 \qquad\textbf{(B)}\ #2 \qquad\textbf{(C)}\ #3 \qquad\textbf{(D)}\ #4 \qquad\textbf{(E)}\ #5$}

\begin{document}
)";
    for (int r = 1; r <= 5; ++r) {
        fout << R"(\roundheader{Problems )" << 5 * r - 4 << '-' << 5 * r << "}\n\n";
        for (int k = 1; k <= 5; ++k) {
            fout << R"(\prob{Problem )" << 5 * (r - 1) + k
                 << "}\n\n\n\n"
                    R"(\answer{}{}{}{}{})"
                    "\n\n";
        }
    }
    fout << R"(\end{document})";

    contest();

    // The package is closed before the document; both are always tried.
    int package_failure = finish(pack, pack_error);
    int const document_failure = finish(fout, fout_error);
    // One file under both names, where the package was opened and the
    // document reached the file: the package is written again, so that the
    // file holds one whole text, and the document is reported.
    bool const same = pack_error == 0 && document_failure == 0 && one_file();
    if (same) {
        pack.open("contest.sty");
        int const again_error = pack.is_open() ? 0 : errno;
        contest();
        package_failure = finish(pack, again_error);
    }
    if (package_failure != 0)
        report_failure("contest.sty", package_failure);
    if (same)
        report("yea.tex", "it is the same file as contest.sty");
    else if (document_failure != 0)
        report_failure("yea.tex", document_failure);
    return package_failure == 0 && document_failure == 0 && !same ? 0 : 1;
}

void contest()
{
    // Identification, switches and the option "lucky".
    pack << R"(\ProvidesPackage{contest}

\newif\ifpurple\purplefalse
\newif\iffont\fontfalse

\DeclareOption{lucky}{\purpletrue}

\ProcessOptions\relax

\usepackage{amsmath,amssymb}
\usepackage{bm}

\pagenumbering{gobble}

\RequirePackage{fancyhdr}
\pagestyle{fancyplain}
\renewcommand{\headrulewidth}{0pt} % clear header
\fancyhead{} % clear line

)";

    // Asymptote, page set-up and the underline.
    pack << R"(\usepackage{asymptote}

\begin{asydef}
size(6cm);
import olympiad;
import cse5;
import geometry;
\end{asydef}

\setlength{\parindent}{0pt}

\usepackage[letterpaper,top=2cm,bottom=4cm,left=3cm,right=3cm,includeheadfoot]{geometry}

\usepackage{pifont}
\newcommand*{\Item}{\item[\ding{70}]}

\usepackage{contour}
\usepackage{ulem}

\renewcommand{\ULdepth}{1.8pt}
\contourlength{0.8pt}

\newcommand{\myuline}[1]{%
  \uline{\phantom{#1}}%
  \llap{\contour{white}{#1}}%
}

)";

    // Colours and fonts.
    pack << R"(\usepackage[dvipsnames]{xcolor}

\definecolor{darkmidnightblue}{rgb}{0.0, 0.2, 0.4}
\definecolor{sangria}{rgb}{0.57, 0.0, 0.04}
\definecolor{darkpurple}{RGB}{45,0,90} % dark purple


\ifpurple
\newcommand{\sectioncolor}{darkpurple}
\else
\newcommand{\sectioncolor}{darkmidnightblue}
\fi

\iffont
\usepackage{newpxtext,newpxmath}
\fi

\DeclareRobustCommand{\alegreyafont}{\fontfamily{Alegreya-LF}\selectfont} % defines alegreya

\usepackage{tikz,tikz-3dplot}

)";

    // The logo: a dodecahedron with six front faces filled.
    pack << R"(\newcommand{\logo}[1]{ %
    \tdplotsetmaincoords{60}{100}
    \pgfmathsetmacro\logoscale{#1}
    \begin{tikzpicture}[tdplot_main_coords,scale=\logoscale,line join=round]
        \pgfmathsetmacro\a{-2}
        \pgfmathsetmacro{\phi}{\a*(1+sqrt(5))/2}
        \pgfmathsetmacro{\psi}{\a*(sqrt(5)-1)/2}
)";
    pack << R"(        \path)"
         << " \n";
    pack << R"(        coordinate(A) at (0,-\phi,\psi)
        coordinate(B) at (0,-\phi,-\psi)
        coordinate(C) at (\a,-\a,-\a)
        coordinate(D) at (\phi,-\psi,0)
        coordinate(E) at (\a,-\a,\a)
        coordinate(F) at (-\a,-\a,-\a)
        coordinate(G) at (-\phi,-\psi,0)
        coordinate(H) at (-\a,-\a,\a)
        coordinate(I) at (-\psi,0,-\phi)
        coordinate(J) at (\psi,0,-\phi)
        coordinate(K) at (\a,\a,-\a)
        coordinate(L) at (\phi,\psi,0)
        coordinate(M) at (\a,\a,\a)
        coordinate(N) at (\psi,0,\phi)
        coordinate(O) at (-\psi,0,\phi)
        coordinate(P) at (-\phi,\psi,0)
        coordinate(Q) at (-\a,\a,-\a)
        coordinate(R) at (0,\phi,-\psi)
        coordinate(S) at (0,\phi,\psi)
)";
    pack << R"(        coordinate(T) at (-\a,\a,\a);)"
         << " \n";
    pack << R"(        \fill [RoyalBlue,opacity=0.4])"
         << " \n";
    pack << R"(        (D) -- (L) -- (M) -- (N) -- (E) -- cycle;
        \fill [Goldenrod, opacity=0.4]
        (A) -- (B) -- (C) -- (D) -- (E) -- cycle;
        \fill [ForestGreen, opacity=0.4]
        (C) -- (J) -- (K) -- (L) -- (D) -- cycle;
        \fill [RubineRed, opacity=0.4]
        (E) -- (N) -- (O) -- (H) -- (A) -- cycle;
        \fill [Orchid, opacity=0.4]
        (K) -- (R) -- (S) -- (M) -- (L) -- cycle;
        \fill [orange, opacity=0.4]
        (O) -- (T) -- (S) -- (M) -- (N) -- cycle;
        \draw[thick]
        (A) -- (B) -- (C) -- (D) -- (E) -- cycle
        (D) -- (L) -- (M) -- (N) -- (E)
        (C) -- (J) -- (K) -- (L) -- (D)
        (E) -- (N) -- (O) -- (H) -- (A)
        (K) -- (R) -- (S) -- (M) -- (N)
        (O) -- (T) -- (S);
    \end{tikzpicture}
}

)";

    // Headings for the title, the rounds, sections and problems.
    pack << R"(\newcommand{\titulate}[1]{
\begin{center}
{\Huge{\alegreyafont #1}}
\\[1\baselineskip]
\logo{0.4}
\end{center}
}

\newcommand{\roundheader}[1]{
\pagebreak
\begin{center}
{\Huge{\alegreyafont #1}}
\\[1\baselineskip]
\end{center}
}

\newcommand{\undsec}[1]{
\vspace{6mm}
\noindent{\LARGE{\color{\sectioncolor}\bfseries \sffamily #1}}
\vspace{2mm}
}

\newcommand{\prob}[1]{
\vspace{6mm}
\noindent{\large{\color{\sectioncolor}\bfseries \sffamily #1}}
\vspace{2mm}
}

)";

    // Solutions, answers and the itemize labels.
    pack << R"(\newcommand{\sol}{
\undsec{Solution} \\
%\vspace{\baselineskip}
%{\color{sangria}\bfseries\sffamily Solution:}
}

\newcommand{\ansbold}[1]{{\color{\sectioncolor}\bm{#1}}}

\RequirePackage{MnSymbol}

\renewcommand{\labelitemi}{$\filledmedsquare$}
\renewcommand{\labelitemii}{\ding{70}}
\renewcommand{\labelitemiii}{$\bullet$}
)";
}

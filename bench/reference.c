/* The least a program can do to write the booklet: for each file one open,
 * one write and one close, with the text built in. The text comes from the
 * tests' expected copies, turned into byte lists by bench/run. */
#include <fcntl.h>
#include <unistd.h>

static const char doc[] = {
#include "yea.tex.inc"
};
static const char sty[] = {
#include "contest.sty.inc"
};

static int put(const char *name, const char *text, unsigned long size)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0)
        return 1;
    int failed = write(fd, text, size) != (long)size;
    return close(fd) != 0 || failed;
}

int main(void)
{
    int failed = put("yea.tex", doc, sizeof doc);
    failed |= put("contest.sty", sty, sizeof sty);
    return failed;
}

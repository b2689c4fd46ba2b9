// The blocks of docs/guide.md's sections for Russian (and every Cyrillic
// language) and for Greek: each row typesets a contest paper of the
// fixtures in that language with the section's lines and engine, and judges
// the page. They are the tex tier's (script = true).

#include "docs.hpp"

std::vector<Row> guide_cyrillic_greek_rows()
{
    return {};
}

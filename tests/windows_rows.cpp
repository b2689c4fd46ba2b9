// The blocks of docs/windows.md, the Windows notes: each row runs its block
// as the text around it says, or says why it is not run here.

#include "docs.hpp"

std::vector<Row> windows_rows()
{
    return {
        { "RunOnWindows", "docs/windows.md",
            "C:\\Users\\me\\booklet-" BOOKLET_VERSION "-windows-x86_64\\booklet.exe", nullptr,
            "a Windows command: Windows/UnderWine.* runs booklet.exe under wine" },
    };
}

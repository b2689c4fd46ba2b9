# Writes the text file IN as OUT with Windows line endings, for readers of the
# Windows archive who open it in Notepad:
#   cmake -DIN=README.md -DOUT=README.txt -P windows-text.cmake
# In a Markdown file a picture, which the archive does not hold, is left out,
# and a link to another file of the tree keeps its words and says where that
# file is: the archive holds only the program, its texts and the examples.
# The README, the guide and the Windows notes link to each other's texts.
file(READ ${IN} text)
if(IN MATCHES "\\.md$")
  string(REGEX REPLACE "(^|\n)!\\[[^]\n]*\\]\\([^)\n]*\\)\n" "\\1" text "${text}")
  # A link within the page keeps its words alone.
  string(REGEX REPLACE "\\[([^]\n]*)\\]\\(#[^)\n]*\\)" "\\1" text "${text}")
  # The pages that the archive holds as texts of their own are named as such.
  string(REGEX REPLACE "\\[([^]\n]*)\\]\\((docs/|\\.\\./)?(README|guide|windows)\\.md(#[^)\n]*)?\\)"
    "\\1 (\\3.txt)" text "${text}")
  string(REGEX REPLACE "\\[([^]\n]*)\\]\\([^):\n]*\\)" "\\1 (in the source archive)" text
    "${text}")
  # The licence is LICENSE.txt here.
  string(REPLACE "`LICENSE`" "`LICENSE.txt`" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

# Writes the text file IN as OUT with Windows line endings, for readers of the
# Windows archive who open it in Notepad:
#   cmake -DIN=README.md -DOUT=README.txt -P windows-text.cmake
# A Markdown link to a file that the archive does not hold would point at
# nothing there: a picture's line is left out, and a link keeps its words.
file(READ ${IN} text)
string(REGEX REPLACE "(^|\n)!\\[[^]\n]*\\]\\([^)\n]*\\)\n" "\\1" text "${text}")
string(REGEX REPLACE "\\[([^]\n]*)\\]\\([^):\n]*\\)" "\\1" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

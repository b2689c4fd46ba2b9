# Renders the man page IN as plain text OUT with Windows line endings:
#   cmake -DGROFF=groff -DIN=booklet.1 -DOUT=booklet.txt -P man-to-text.cmake
# grotty's -c -b -o -u give plain characters, with no escapes or overstriking.
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou ${IN}
  OUTPUT_VARIABLE text COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")

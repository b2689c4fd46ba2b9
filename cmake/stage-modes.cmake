# Run by cpack once it has staged the files and before it packages them.
# cpack makes some of the staged folders itself, with the modes the umask
# leaves (drwx------ under 077): each folder is given rwxr-xr-x, as Debian
# requires, so that the package is the same bytes under any umask.
execute_process(COMMAND find ${CPACK_TEMPORARY_DIRECTORY} -type d -exec chmod 755 {} +
  COMMAND_ERROR_IS_FATAL ANY)

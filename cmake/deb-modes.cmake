# Run by cpack after it has made its packages. dpkg gives each member of a
# .deb the mode 100644; cpack gives them the modes of its temporary files,
# which follow the umask. This writes dpkg's mode into each member's header.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(mode ${package}.mode)
  file(WRITE ${mode} "100644  ") # the field's 8 characters
  file(SIZE ${package} size)
  set(at 8) # past "!<arch>\n"
  while(at LESS size)
    # A header is 60 characters: name 16, time 12, owner 6, group 6, mode 8,
    # size 10, end 2; the member follows, padded to an even length.
    file(READ ${package} header OFFSET ${at} LIMIT 60)
    string(SUBSTRING "${header}" 48 10 length)
    string(STRIP "${length}" length)
    math(EXPR mode_at "${at} + 40")
    execute_process(COMMAND dd of=${package} bs=1 seek=${mode_at} conv=notrunc status=none
      INPUT_FILE ${mode} COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR at "${at} + 60 + ${length} + ${length} % 2")
  endwhile()
  file(REMOVE ${mode})
endforeach()

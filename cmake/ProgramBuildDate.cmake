# Writes the C source that gives a deliverable the time it was linked, as
# "YYYY-MM-DD hh:mm:ss" in local time. Run by the deliverable's pre-link
# step (cmake -DOUT=<file.c> -P ProgramBuildDate.cmake), so the time is that
# of the program's own build and a compiler cache never keeps an old one.
string(TIMESTAMP now "%Y-%m-%d %H:%M:%S")
file(WRITE "${OUT}"
  "/* Generated at link time. */\nconst char zs_program_build_date[] = \"${now}\";\n")

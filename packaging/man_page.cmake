# man_page.cmake: writes a program's man page from its --help text, gzipped.
#   cmake -DPROGRAM=path [-DEMULATOR=qemu-...] -DNAME=marovel -DSECTION=6 -DSUMMARY="..." -DVERSION=0.1.0
#         -DOUT=dir/marovel.6.gz -P man_page.cmake
# The help text goes in whole, preformatted, so the page says what --help says.
# A cross build runs the program through its emulator.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --help OUTPUT_VARIABLE help ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${rc}): ${err}")
endif()

# roff: backslashes escaped first, then hyphens made plain minus signs (so options copy as typed),
# and a line that starts with a dot or an apostrophe kept as text.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "\n" help "${help}")

string(TOUPPER "${NAME}" title)
set(page ".TH ${title} ${SECTION} \"\" \"${NAME} ${VERSION}\"\n")
string(APPEND page ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
string(APPEND page ".SH DESCRIPTION\nThe text of\n.B ${NAME} \\-\\-help:\n.PP\n.nf\n${help}.fi\n")

get_filename_component(dir "${OUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain "${OUT}")
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${plain}" "${page}")
# -n: no name or time stamp in the header, so the page is the same from build to build.
execute_process(COMMAND gzip -9nf "${plain}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${plain}")
endif()

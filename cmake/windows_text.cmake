# cmake -DINPUT=<file> -DOUTPUT=<file> [-DFROM=<line> -DTO=<line>] -P windows_text.cmake
#
# Writes the text file INPUT as OUTPUT with CR LF line ends, as Windows
# editors expect, the whole line FROM (if given) replaced by the line TO.
file(READ ${INPUT} text)
string(REPLACE "\r\n" "\n" text "${text}")
if(DEFINED FROM)
    string(FIND "${text}" "${FROM}\n" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${INPUT} has no line \"${FROM}\"")
    endif()
    string(REPLACE "${FROM}\n" "${TO}\n" text "${text}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")

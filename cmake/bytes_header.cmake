# cmake -DINPUT=<file> -DNAME=<identifier> -DOUTPUT=<header> -P bytes_header.cmake
# Writes a header defining NAME as an array of the file's bytes.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new "// Generated from ${NAME}'s file; do not edit.\n#pragma once\n#include <cstdint>\ninline constexpr std::uint8_t ${NAME}[] = {\n${bytes}};\n")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)

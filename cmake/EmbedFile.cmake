# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P EmbedFile.cmake):
# writes a C++ source that holds the bytes of INPUT as the array
# mirtel::embedded::<SYMBOL> with its size in <SYMBOL>_size.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
    "// Generated from ${INPUT} by cmake/EmbedFile.cmake.\n"
    "#include <cstddef>\n\n"
    "namespace mirtel::embedded {\n\n"
    "extern unsigned char const ${SYMBOL}[];\n"
    "extern std::size_t const ${SYMBOL}_size;\n\n"
    "unsigned char const ${SYMBOL}[] = {\n${bytes}\n};\n"
    "std::size_t const ${SYMBOL}_size = sizeof ${SYMBOL};\n\n"
    "} // namespace mirtel::embedded\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")

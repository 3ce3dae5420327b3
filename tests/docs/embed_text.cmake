# Writes a C++ source that holds a text file as a string constant:
#   cmake -DINPUT=docs/format.md -DOUTPUT=format_doc_text.cpp -DNAME=kFormatDocText -P embed_text.cmake
# The test programs then need no path to the file at run time (cross builds
# run them under an emulator, in another file system view).
file(READ "${INPUT}" content)
set(delimiter "orveldoc")
string(FIND "${content}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} contains the raw-string delimiter ${delimiter}")
endif()
file(WRITE "${OUTPUT}"
    "// Generated from ${INPUT} by tests/docs/embed_text.cmake.\n"
    "extern const char* const ${NAME};\n"
    "const char* const ${NAME} = R\"${delimiter}(${content})${delimiter}\";\n")

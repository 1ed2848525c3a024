# Puts files into a C++ table of byte arrays, each under a key:
#   cmake -DOUTPUT=<file.cpp> -DHEADER=<header> -DFUNCTION=<name> -P embed-files.cmake <key>=<file> ...
# The function (a qualified name), declared in the header with the type
# EmbeddedFile {key, data, size} in its namespace, returns the table.
cmake_minimum_required(VERSION 3.25)
set(arrays "")
set(rows "")
set(n 0)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(NOT CMAKE_ARGV${i} MATCHES "^([A-Za-z_]+)=(.+)$")
    continue()
  endif()
  set(key "${CMAKE_MATCH_1}")
  file(READ "${CMAKE_MATCH_2}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
  string(APPEND arrays "constexpr unsigned char kFile${n}[] = {\n    ${bytes}};\n")
  string(APPEND rows "      {\"${key}\", kFile${n}, sizeof kFile${n}},\n")
  math(EXPR n "${n} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by cmake/embed-files.cmake.
#include \"${HEADER}\"

namespace {
${arrays}}  // namespace

auto ${FUNCTION}() -> std::span<const EmbeddedFile> {
  static constexpr EmbeddedFile kFiles[] = {
${rows}  };
  return kFiles;
}
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

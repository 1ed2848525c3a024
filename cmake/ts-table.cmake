# Turns Qt translation sources (.ts) into a table of C++ literals, the
# catalogue of a program that has no Qt translator (the Windows one):
#   cmake -DOUTPUT=<file.cpp> -P ts-table.cmake <file.ts> ...
# Only finished translations go in, as lrelease takes them.
cmake_minimum_required(VERSION 3.25)

function(xml_text out text)
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&#xa;" "\n" text "${text}")
  string(REPLACE "&#10;" "\n" text "${text}")
  if(text MATCHES "&#")
    message(FATAL_ERROR "ts-table: a character reference other than a new line: ${text}")
  endif()
  string(REPLACE "&amp;" "&" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(cxx_literal out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# The text between <tag> and </tag> in `xml` (the first such element), and
# whether the element is marked unfinished or obsolete.
function(element out unfinished xml tag)
  string(REGEX MATCH "<${tag}( [^>]*)?>" open "${xml}")
  if(NOT open)
    set(${out} "" PARENT_SCOPE)
    set(${unfinished} TRUE PARENT_SCOPE)
    return()
  endif()
  string(FIND "${xml}" "${open}" start)
  string(LENGTH "${open}" length)
  math(EXPR start "${start} + ${length}")
  string(SUBSTRING "${xml}" ${start} -1 rest)
  string(FIND "${rest}" "</${tag}>" end)
  string(SUBSTRING "${rest}" 0 ${end} text)
  xml_text(text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
  if(open MATCHES "type=\"(unfinished|obsolete|vanished)\"")
    set(${unfinished} TRUE PARENT_SCOPE)
  else()
    set(${unfinished} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(rows "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(NOT CMAKE_ARGV${i} MATCHES "\\.ts$")
    continue()
  endif()
  file(READ "${CMAKE_ARGV${i}}" xml)
  if(NOT xml MATCHES "<TS[^>]* language=\"([^\"]+)\"")
    message(FATAL_ERROR "ts-table: ${CMAKE_ARGV${i}} names no language")
  endif()
  cxx_literal(language "${CMAKE_MATCH_1}")
  while(TRUE)
    string(FIND "${xml}" "<message" start)
    if(start EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${xml}" ${start} -1 xml)
    string(FIND "${xml}" "</message>" end)
    string(SUBSTRING "${xml}" 0 ${end} message)
    math(EXPR end "${end} + 10")
    string(SUBSTRING "${xml}" ${end} -1 xml)
    element(source ignored "${message}" source)
    element(translation unfinished "${message}" translation)
    if(unfinished OR translation STREQUAL "")
      continue()
    endif()
    cxx_literal(source "${source}")
    cxx_literal(translation "${translation}")
    string(APPEND rows "    {${language}, ${source}, ${translation}},\n")
  endwhile()
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by cmake/ts-table.cmake from translations/*.ts.
#include \"platform/translations.h\"

namespace platform {

std::span<const Translation> Translations() {
  static constexpr Translation kTable[] = {
${rows}  };
  return kTable;
}

}  // namespace platform
")
# Left alone when nothing changed, so that nothing is built again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

# The translation sources (.ts) turned into what a program loads:
#   seesaw_translation_table(<output.cpp> <ts>...)
#     the table of translations.h, for the Windows program and the tests;
#   seesaw_translation_files(<output.cpp> <ts>...)
#     Qt's translation files (.qm, made by Qt 6's lrelease) as the byte
#     arrays of platform/qt/language.h, keyed by each file's language (the
#     end of its name: seesaw-troupe_en.ts is "en").
# Both take finished translations only.
set(SEESAW_TS_TABLE ${CMAKE_CURRENT_LIST_DIR}/ts-table.cmake)
set(SEESAW_EMBED_FILES ${CMAKE_CURRENT_LIST_DIR}/embed-files.cmake)

function(seesaw_translation_table output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -P ${SEESAW_TS_TABLE} ${ARGN}
    DEPENDS ${ARGN} ${SEESAW_TS_TABLE}
    COMMENT "Translation table from ${ARGN}")
endfunction()

function(seesaw_translation_files output)
  find_package(Qt6 REQUIRED COMPONENTS Core)
  find_program(QT_LRELEASE lrelease HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS} /usr/lib/qt6/bin
               NO_DEFAULT_PATH)
  if(NOT QT_LRELEASE)
    message(FATAL_ERROR "Qt 6's lrelease not found (Debian: qt6-l10n-tools)")
  endif()
  set(qm_files)
  set(keyed)
  foreach(ts ${ARGN})
    get_filename_component(name ${ts} NAME_WE)
    string(REGEX REPLACE "^.*_" "" language ${name})
    set(qm ${CMAKE_CURRENT_BINARY_DIR}/${name}.qm)
    add_custom_command(OUTPUT ${qm} COMMAND ${QT_LRELEASE} -silent -nounfinished ${ts} -qm ${qm}
                       DEPENDS ${ts})
    list(APPEND qm_files ${qm})
    list(APPEND keyed ${language}=${qm})
  endforeach()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DHEADER=platform/qt/language.h
            -DFUNCTION=platform::qt::TranslationFiles -P ${SEESAW_EMBED_FILES} ${keyed}
    DEPENDS ${qm_files} ${SEESAW_EMBED_FILES}
    COMMENT "Qt translation files into the program")
endfunction()

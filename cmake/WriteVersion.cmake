# Writes the version text into OUTPUT from TEMPLATE: "crowdrun VERSION", plus the commit when
# SOURCE_DIR is the top of a git checkout. Run as a script at build time; the file is rewritten only
# when the text changes, so an unchanged version recompiles nothing.
set(VERSION_TEXT "crowdrun ${VERSION}")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    # Only the project's own checkout: a source folder unpacked inside another repository has none.
    if(top STREQUAL source)
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
      execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                      OUTPUT_VARIABLE changes OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(NOT failed AND commit)
        if(changes)
          set(VERSION_TEXT "${VERSION_TEXT} (commit ${commit} + local changes)")
        else()
          set(VERSION_TEXT "${VERSION_TEXT} (commit ${commit})")
        endif()
      endif()
    endif()
  endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

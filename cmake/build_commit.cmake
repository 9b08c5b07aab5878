# Run as a script at every build: writes OUTPUT, the header that names the
# version and the commit the programs are built from, only when its text
# changes (so a new commit recompiles one file and nothing else).
# Arguments: SOURCE_DIR, OUTPUT, VERSION, and COMMIT when the builder names the
# commit itself (a source archive without its git history).
cmake_minimum_required(VERSION 3.22)
set(commit "${COMMIT}")
if(commit STREQUAL "")
  set(commit "inconnu")
  find_program(GIT_PROGRAM git)
  if(GIT_PROGRAM)
    # GIT_DIR of a calling hook would name another repository.
    unset(ENV{GIT_DIR})
    unset(ENV{GIT_WORK_TREE})
    execute_process(
      COMMAND ${GIT_PROGRAM} -c safe.directory=* -C ${SOURCE_DIR} rev-parse --show-toplevel
      RESULT_VARIABLE top_rc OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Only the project's own repository: a source tree unpacked inside some
    # other repository is outside a git tree of its own.
    if(top_rc EQUAL 0)
      file(REAL_PATH "${top}" top_real)
      file(REAL_PATH "${SOURCE_DIR}" source_real)
    endif()
    if(top_rc EQUAL 0 AND top_real STREQUAL source_real)
      execute_process(
        COMMAND ${GIT_PROGRAM} -c safe.directory=* -C ${SOURCE_DIR} rev-parse --short=12 HEAD
        RESULT_VARIABLE rc OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      if(rc EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
        set(commit "${head}")
        # Tracked files changed since that commit.
        execute_process(
          COMMAND ${GIT_PROGRAM} -c safe.directory=* -C ${SOURCE_DIR} status --porcelain --untracked-files=no
          RESULT_VARIABLE status_rc OUTPUT_VARIABLE changes ERROR_QUIET)
        if(status_rc EQUAL 0 AND NOT changes STREQUAL "")
          string(APPEND commit "-modifie")
        endif()
      endif()
    endif()
  endif()
endif()
if(NOT commit MATCHES "^[0-9A-Za-z._+-]+$")
  message(FATAL_ERROR "TAVIRON_COMMIT: lettres, chiffres et . _ + - seulement, pas « ${commit} »")
endif()
set(text "// Written by cmake/build_commit.cmake at every build; not to be edited.\n#pragma once\n#define TAVIRON_BUILD_VERSION \"${VERSION}\"\n#define TAVIRON_BUILD_COMMIT \"${commit}\"\n")
set(current "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} current)
endif()
if(NOT current STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

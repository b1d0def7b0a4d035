# Writes the version source: OVERRIDE when given, otherwise the revision of the
# checkout in SOURCE_DIR, otherwise "unknown" with a warning.
if(OVERRIDE)
  set(hash "${OVERRIDE}")
else()
  # The checkout must be the source tree itself, not a repository that
  # happens to hold it somewhere below.
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" rev-parse --show-toplevel HEAD
    OUTPUT_VARIABLE lines
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result
    ERROR_QUIET)
  string(REPLACE "\n" ";" lines "${lines}")
  list(LENGTH lines count)
  set(hash "")
  if(result EQUAL 0 AND count EQUAL 2)
    list(GET lines 0 top)
    list(GET lines 1 hash)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
    if(NOT top STREQUAL source)
      set(hash "")
    endif()
  endif()
  if(hash STREQUAL "")
    message(WARNING "${SOURCE_DIR} is not a git checkout: the version is \"unknown\"")
    set(hash "unknown")
  endif()
  string(LENGTH "${hash}" length)
  # (CMake's expressions have no {n}: the length is counted.)
  if(NOT hash STREQUAL "unknown" AND NOT (length EQUAL 40 AND hash MATCHES "^[0-9a-f]+$"))
    # A repository of SHA-256 commits: collection.txt's version is read
    # back as 40 hex digits or unknown only.
    message(FATAL_ERROR "${SOURCE_DIR}: the commit ${hash} is not 40 hex digits; set COLLECTION_COMMIT_HASH")
  endif()
endif()

string(REPLACE "\\" "\\\\" escaped "${hash}")
string(REPLACE "\"" "\\\"" escaped "${escaped}")
set(source "#include \"cmd/collection/version.h\"\n\nnamespace collection {\nconst char* const commitHash = \"${escaped}\";\n}\n")

if(EXISTS "${OUTPUT_CPP}")
  file(READ "${OUTPUT_CPP}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL source OR NOT EXISTS "${OUTPUT_TXT}")
  file(WRITE "${OUTPUT_CPP}" "${source}")
  file(WRITE "${OUTPUT_TXT}" "${hash}")
endif()

# The Windows resource scripts, with the same text as their ProductVersion:
# one per executable of RC_EXES ("name=description|..."), as
# OUTPUT_RC_DIR/<name>.rc.
if(RC_TEMPLATE)
  set(COMMIT_HASH "${escaped}")
  string(REPLACE "\\" "/" MANIFEST "${MANIFEST}")
  file(READ "${RC_TEMPLATE}" rc_template)
  string(REPLACE "|" ";" exes "${RC_EXES}")
  foreach(exe IN LISTS exes)
    string(FIND "${exe}" "=" at)
    string(SUBSTRING "${exe}" 0 ${at} EXE_NAME)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${exe}" ${at} -1 EXE_DESCRIPTION)
    set(rc "${OUTPUT_RC_DIR}/${EXE_NAME}.rc")
    file(CONFIGURE OUTPUT "${rc}.new" CONTENT "${rc_template}" @ONLY)
    file(COPY_FILE "${rc}.new" "${rc}" ONLY_IF_DIFFERENT)
    file(REMOVE "${rc}.new")
  endforeach()
endif()

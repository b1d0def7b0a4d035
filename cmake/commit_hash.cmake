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

# The Windows resource script, with the same text as its ProductVersion.
if(RC_TEMPLATE)
  set(COMMIT_HASH "${escaped}")
  string(REPLACE "\\" "/" MANIFEST "${MANIFEST}")
  file(READ "${RC_TEMPLATE}" rc_template)
  file(CONFIGURE OUTPUT "${OUTPUT_RC}.new" CONTENT "${rc_template}" @ONLY)
  file(COPY_FILE "${OUTPUT_RC}.new" "${OUTPUT_RC}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT_RC}.new")
endif()

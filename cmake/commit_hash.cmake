# Writes the version source: OVERRIDE when given, otherwise the revision of the
# checkout in SOURCE_DIR, otherwise "unknown" with a warning.
if(OVERRIDE)
  set(hash "${OVERRIDE}")
else()
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
    OUTPUT_VARIABLE hash
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result
    ERROR_QUIET)
  if(NOT result EQUAL 0 OR hash STREQUAL "")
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

# Test: the version built in (HASH_FILE) is the revision of the checkout in
# SOURCE_DIR.
execute_process(
  COMMAND git -C "${SOURCE_DIR}" rev-parse HEAD
  OUTPUT_VARIABLE head
  OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE result
  ERROR_QUIET)
if(NOT result EQUAL 0)
  message("not a git checkout: nothing to compare")
  return()
endif()
file(READ "${HASH_FILE}" built)
if(NOT built STREQUAL head)
  message(FATAL_ERROR "built with version \"${built}\", the checkout is at ${head}")
endif()
message("version ${built} matches the checkout")

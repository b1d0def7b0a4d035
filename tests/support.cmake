# What the unit tests, the fuzz targets (tests/fuzz) and the benchmarks share:
# the document gathered in memory, and the reference forms of the writer and
# the decoder (json_reference.cpp), which share no code with them.
add_library(document_text STATIC
  ${CMAKE_CURRENT_LIST_DIR}/document_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/json_reference.cpp)
target_include_directories(document_text PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(document_text PUBLIC collection_cmd)

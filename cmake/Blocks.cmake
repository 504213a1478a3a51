# The deliverables of the 64-bit build, in the catalogue's order: one block
# name a line in blocks/blocks.txt, each with its source blocks/NAME.cpp.
# Written out rather than globbed, so that a source that goes missing fails
# the configure instead of quietly leaving the build and the tests. The
# build, the tests, the fuzzer, the Octave suite and scripts/windows.sh all
# read this one list; C++ code gets it through the zevk_block_names target
# (the generated block_names.inc, included by tests/block_names.h, and
# block_rows.inc below).
set(ZEVK_BLOCK_LIST ${PROJECT_SOURCE_DIR}/blocks/blocks.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEVK_BLOCK_LIST})
file(STRINGS ${ZEVK_BLOCK_LIST} ZEVK_BLOCK_NAMES)
set(names_inc "")
set(seen "")
foreach(block ${ZEVK_BLOCK_NAMES})
  if(NOT block MATCHES "^ZEVK_[A-Za-z0-9_]+$")
    message(FATAL_ERROR "blocks/blocks.txt: '${block}' is not a block name")
  endif()
  if(block IN_LIST seen)
    message(FATAL_ERROR "blocks/blocks.txt: ${block} is listed twice")
  endif()
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/blocks/${block}.cpp)
    message(FATAL_ERROR "blocks/blocks.txt: ${block} has no source blocks/${block}.cpp")
  endif()
  list(APPEND seen ${block})
  string(APPEND names_inc "\"${block}\",\n")
endforeach()
file(GLOB block_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/blocks/ZEVK_*.cpp)
foreach(source ${block_sources})
  get_filename_component(block ${source} NAME_WE)
  if(NOT block IN_LIST seen)
    message(FATAL_ERROR "blocks/${block}.cpp is not in blocks/blocks.txt")
  endif()
endforeach()

# A block of a family is one line of its source, its row:
#   ZEVK_GENERIC_BLOCK(ZEVK_TCC_PWM, SettlesUnsigned, WithUpdate);
# The rows, in the catalogue's order, are block_rows.inc, from which the
# block reference takes each block's family and parameters instead of
# stating them a second time. A block written out in full has no row.
set(rows_inc "")
foreach(block ${ZEVK_BLOCK_NAMES})
  set(source ${PROJECT_SOURCE_DIR}/blocks/${block}.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  # Whole lines only; the semicolons stay out of the matches, which are a list.
  string(REGEX MATCHALL "\nZEVK_[A-Z_]+_BLOCK\\([^;\n]*\\)" rows "\n${text}")
  list(LENGTH rows count)
  if(count GREATER 1)
    message(FATAL_ERROR "blocks/${block}.cpp: more than one block row")
  elseif(count EQUAL 1)
    string(STRIP "${rows}" row)
    if(NOT row MATCHES "^ZEVK_[A-Z_]+_BLOCK\\(${block}(, [A-Za-z0-9_:]+)*\\)$")
      message(FATAL_ERROR "blocks/${block}.cpp: the row ${row} is not the block's own")
    endif()
    string(APPEND rows_inc "${row}\n")
  endif()
endforeach()

set(ZEVK_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${ZEVK_GENERATED_DIR}/block_names.inc CONTENT "${names_inc}")
file(CONFIGURE OUTPUT ${ZEVK_GENERATED_DIR}/block_rows.inc CONTENT "${rows_inc}")
add_library(zevk_block_names INTERFACE)
target_include_directories(zevk_block_names INTERFACE ${ZEVK_GENERATED_DIR})

# The help file of each block (`help BLOCK` in the host or in GNU Octave),
# with Contents.m and zevk.m, made from the block reference at build time
# into the folder of the deliverables (tools/zevk).
file(MAKE_DIRECTORY ${ZEVK_MEX_DIR})
set(ZEVK_HELP_FILES ${ZEVK_MEX_DIR}/Contents.m ${ZEVK_MEX_DIR}/zevk.m)
foreach(block ${ZEVK_BLOCK_NAMES})
  list(APPEND ZEVK_HELP_FILES ${ZEVK_MEX_DIR}/${block}.m)
endforeach()

# Writes the GNU Octave package OUT from the built deliverables in MEX_DIR
# (BLOCKS, comma-separated, each BLOCK${SUFFIX}) and the help files
# HELP_FILES (comma-separated paths). Run by the octave_package target.
file(REMOVE_RECURSE ${STAGE})
set(pkg ${STAGE}/zevk)
file(MAKE_DIRECTORY ${pkg}/inst)
configure_file(${SOURCE}/packaging/DESCRIPTION.in ${pkg}/DESCRIPTION @ONLY)
file(COPY ${SOURCE}/packaging/COPYING DESTINATION ${pkg})
string(REPLACE "," ";" blocks "${BLOCKS}")
foreach(block ${blocks})
  # Octave loads a MEX file by the .mex name; the copy is the file itself.
  file(COPY_FILE ${MEX_DIR}/${block}${SUFFIX} ${pkg}/inst/${block}.mex)
endforeach()
# The index pkg describe reads: every block under one category.
set(index "zevk >> ZEVK blockset\nBlocks\n")
foreach(block ${blocks})
  string(APPEND index " ${block}\n")
endforeach()
file(WRITE ${pkg}/INDEX "${index}")
string(REPLACE "," ";" help_files "${HELP_FILES}")
file(COPY ${help_files} DESTINATION ${pkg}/inst)
file(REMOVE ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${OUT} zevk WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${OUT}")
endif()

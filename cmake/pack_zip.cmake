# Packs files into a zip, run as a script:
#   cmake -DZIP=OUT.zip -DBASE=DIR -DFILES="a|b/c|..." [-DPYTHON=python3] -P cmake/pack_zip.cmake
# With Python, through cmake/pack_zip.py: the same bytes whoever builds, where and when (sorted,
# dated SOURCE_DATE_EPOCH in UTC, fixed permissions, no owner). Without it, cmake -E tar: the
# same files and dates, but the builder's owner and permissions go into the zip.
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
if(PYTHON)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/pack_zip.py ${ZIP} ${BASE} ${files}
                  RESULT_VARIABLE failed)
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                          ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=2026-01-01 00:00:00 UTC" -- ${files}
                  WORKING_DIRECTORY ${BASE} RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "cannot pack ${ZIP}")
endif()

# Packs files into a zip that two builds of one commit make byte for byte alike, run as a
# script: cmake -DZIP=OUT.zip -DBASE=DIR -DFILES="a|b/c|..." -P cmake/pack_zip.cmake
# The files (paths under DIR) are copied with the same permissions whoever builds, stored in
# sorted order and dated SOURCE_DATE_EPOCH (2026-01-01 without it) in UTC: a zip's dates are
# local times, so the time zone of the build is kept out.
string(REPLACE "|" ";" files "${FILES}")
list(SORT files)
set(stage ${ZIP}.stage)
file(REMOVE_RECURSE ${stage})
foreach(f ${files})
  get_filename_component(folder ${stage}/${f} DIRECTORY)
  file(COPY ${BASE}/${f} DESTINATION ${folder}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S UTC" UTC)  # SOURCE_DATE_EPOCH's time, not now
else()
  set(mtime "2026-01-01 00:00:00 UTC")
endif()
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC
                        ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=${mtime}" -- ${files}
                WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
file(REMOVE_RECURSE ${stage})
if(failed)
  message(FATAL_ERROR "cannot pack ${ZIP}")
endif()

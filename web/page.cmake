# The page's files beside the program's, run as a script (cmake -P) by the web build:
#   -DMODE=worker -DDIR=build-web -DVERSION=1.1.0   writes DIR/sw.js, whose cache is named for
#       the version and a hash of every file it keeps, so that any change is a new build;
#   -DMODE=zip -DDIR=build-web -DZIP=FILE            packs those files, index.html at the zip's
#       root, for game sites; fails when a site's limits (under 1,000 files, no path over 240
#       characters) would refuse it.
set(files index.html kippeldash.js kippeldash.wasm manifest.webmanifest icon-192.png icon-512.png)
if(MODE STREQUAL "worker")
  set(all "")
  set(listed "")
  foreach(f ${files})
    file(SHA256 ${DIR}/${f} hash)
    string(APPEND all "${f} ${hash}\n")
    string(APPEND listed "'${f}', ")
  endforeach()
  string(SHA256 build "${all}")
  string(SUBSTRING ${build} 0 16 build)
  set(KD_PAGE_BUILD "${VERSION}-${build}")
  set(KD_PAGE_FILES "${listed}")
  string(REGEX REPLACE ", $" "" KD_PAGE_FILES "${KD_PAGE_FILES}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/sw.js.in ${DIR}/sw.js @ONLY)
elseif(MODE STREQUAL "zip")
  list(APPEND files sw.js)
  list(SORT files)
  list(LENGTH files count)
  if(NOT count LESS 1000)
    message(FATAL_ERROR "the page has ${count} files: game sites take fewer than 1,000")
  endif()
  foreach(f ${files})
    string(LENGTH "${f}" length)
    if(length GREATER 240)
      message(FATAL_ERROR "${f}: a path of ${length} characters, over the 240 game sites take")
    endif()
  endforeach()
  # Sorted, with fixed dates: the same files give the same zip.
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip --mtime=2026-01-01 -- ${files}
                  WORKING_DIRECTORY ${DIR} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot pack ${ZIP}")
  endif()
else()
  message(FATAL_ERROR "page.cmake: MODE is worker or zip")
endif()

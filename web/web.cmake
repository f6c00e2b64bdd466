# The browser build makes only the page: no tests, no benchmarks, no runner, and the
# program's .js and .wasm beside index.html at the top of the build folder.
set(BUILD_TESTING OFF)
set(KD_BUILD_BENCH OFF)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# Debian's emcc runs node scripts that need node modules from the system's folder.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# What makes the page installable and playable offline, beside index.html: the manifest, its
# icons (drawn by res/art/icons.py) and the service worker, named for this build (web/page.cmake).
configure_file(${CMAKE_SOURCE_DIR}/web/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest COPYONLY)
foreach(size 192 512)
  configure_file(${CMAKE_SOURCE_DIR}/res/icons/kippeldash-${size}.png ${CMAKE_BINARY_DIR}/icon-${size}.png COPYONLY)
endforeach()
set(kd_page_script ${CMAKE_SOURCE_DIR}/web/page.cmake)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DMODE=worker -DDIR=${CMAKE_BINARY_DIR} -DVERSION=${PROJECT_VERSION} -P ${kd_page_script}
  DEPENDS kippeldash ${kd_page_script} ${CMAKE_SOURCE_DIR}/web/sw.js.in ${CMAKE_SOURCE_DIR}/web/index.html
          ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
  COMMENT "Naming the page's offline cache for this build"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
# kippeldash-1.1.0-web.zip, for game sites that take a zip with index.html at its root.
set(kd_web_zip ${CMAKE_BINARY_DIR}/kippeldash-${PROJECT_VERSION}-web.zip)
add_custom_command(
  OUTPUT ${kd_web_zip}
  COMMAND ${CMAKE_COMMAND} -DMODE=zip -DDIR=${CMAKE_BINARY_DIR} -DZIP=${kd_web_zip} -DPYTHON=${KD_PYTHON}
          -P ${kd_page_script}
  DEPENDS ${CMAKE_BINARY_DIR}/sw.js ${kd_page_script} ${CMAKE_SOURCE_DIR}/cmake/pack_zip.cmake
          ${CMAKE_SOURCE_DIR}/cmake/pack_zip.py
  COMMENT "Packing kippeldash-${PROJECT_VERSION}-web.zip"
  VERBATIM)
add_custom_target(web-zip DEPENDS ${kd_web_zip})

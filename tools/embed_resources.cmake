# Turns res/kippeldash.rc into a C++ table: each BITMAP becomes the packed DIB that a
# Windows bitmap resource holds (the .bmp without its 14-byte file header), each ICON the
# bytes of its .ico file. Fails loudly, naming the line or file, on anything it cannot use.
#   cmake -DSCRIPT=res/kippeldash.rc -DOUTPUT=resource_table.cpp -P embed_resources.cmake
if(NOT SCRIPT OR NOT OUTPUT)
  message(FATAL_ERROR "embed_resources: SCRIPT and OUTPUT must be given")
endif()
get_filename_component(base ${SCRIPT} DIRECTORY)
file(STRINGS ${SCRIPT} lines)

set(arrays "")
set(bitmap_rows "")
set(icon_rows "")
set(n 0)
set(lineno 0)
foreach(line IN LISTS lines)
  math(EXPR lineno "${lineno} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([A-Za-z0-9_]+)[ \t]+(BITMAP|ICON)[ \t]+\"([^\"]+)\"$")
    message(FATAL_ERROR "${SCRIPT}:${lineno}: cannot read this line: ${line}")
  endif()
  set(name ${CMAKE_MATCH_1})
  set(type ${CMAKE_MATCH_2})
  set(path ${base}/${CMAKE_MATCH_3})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${SCRIPT}:${lineno}: ${path} does not exist")
  endif()
  file(SIZE ${path} size)
  if(type STREQUAL "BITMAP")
    if(size LESS 54)
      message(FATAL_ERROR "${path}: too short for a bitmap file")
    endif()
    file(READ ${path} magic LIMIT 2 HEX)
    if(NOT magic STREQUAL "424d")
      message(FATAL_ERROR "${path}: not a bitmap file (no BM signature)")
    endif()
    file(READ ${path} hex OFFSET 14 HEX)
    math(EXPR size "${size} - 14")
  else()
    file(READ ${path} hex HEX)
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" hex "${hex}")
  string(APPEND arrays "static const uint8_t res${n}[] = {\n${hex}};\n")
  if(type STREQUAL "BITMAP")
    string(APPEND bitmap_rows "    {\"${name}\", res${n}, ${size}},\n")
  else()
    string(APPEND icon_rows "    {${name}, res${n}, ${size}},\n")
  endif()
  math(EXPR n "${n} + 1")
endforeach()

set(text "// Generated from kippeldash.rc by tools/embed_resources.cmake. Do not edit.
#include <cstring>

#include \"platform/files.h\"

namespace {
${arrays}
struct NamedResource {
    const char* name;
    const uint8_t* data;
    size_t size;
};
struct NumberedResource {
    int id;
    const uint8_t* data;
    size_t size;
};
const NamedResource kBitmaps[] = {
${bitmap_rows}    {nullptr, nullptr, 0},
};
const NumberedResource kIcons[] = {
${icon_rows}    {0, nullptr, 0},
};
}  // namespace

// The resources of a build without a resource section of its own: every backend but Windows.
namespace platform {

Bytes BitmapResource(const char* name) {
    for (const NamedResource* r = kBitmaps; r->name != nullptr; ++r) {
        if (std::strcmp(r->name, name) == 0) return {r->data, r->size};
    }
    return {};
}

Bytes IconResource(int id) {
    for (const NumberedResource* r = kIcons; r->data != nullptr; ++r) {
        if (r->id == id) return {r->data, r->size};
    }
    return {};
}

}  // namespace platform
")
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})

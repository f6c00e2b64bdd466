#pragma once

#include <string>

// Text the server sends: JSON strings and HTML, always escaped.
namespace server {

// A JSON string literal, quotes included; control characters and non-ASCII bytes as \u00XX.
std::string JsonString(const std::string& text);
// Text safe in HTML content and in quoted attribute values.
std::string HtmlEscape(const std::string& text);

}  // namespace server

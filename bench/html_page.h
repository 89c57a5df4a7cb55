#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

// A made-up HTML page of about the given size: markup, attributes in double quotes, Chinese text
// in UTF-8, blank and indented lines, so that quotes and line breaks come as often as in real
// pages. The same page with its Chinese text in GB18030 (`gb18030`).
std::string HtmlLikePage(std::size_t bytes, bool gb18030 = false);

}  // namespace tarnwick

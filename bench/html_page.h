#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

// A made-up HTML page of about the given size: markup, attributes in double quotes, Chinese text
// in UTF-8, blank and indented lines, so that quotes and line breaks come as often as in real
// pages.
std::string HtmlLikePage(std::size_t bytes);

}  // namespace tarnwick

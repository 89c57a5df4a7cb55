#pragma once

#include <string>
#include <vector>

namespace tarnwick {

// A page as a file holds it, and what its exact script must print: the page's own bytes, a
// UTF-16 page's as UTF-8. Pages use LF line ends and end in one.
struct EncodedPage {
    const char* name;
    std::string page;
    std::string printed;
};

// The same text in every encoding a page is read in, a GBK page whose trail bytes are a backslash
// or an at sign, every single byte as Windows-1252, and the characters editors take for breaks.
std::vector<EncodedPage> PagesInEveryEncoding();

}  // namespace tarnwick

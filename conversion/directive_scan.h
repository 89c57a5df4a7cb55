#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "conversion/literal_rules.h"

// Where a template's directives stand, found in one reading of the whole script, a piece at a
// time: the server reads them all before it writes any text, so the reverse needs them first,
// and both the encoding they name and what they do are read from this one finding.
namespace tarnwick::directive {

struct PageScan {
    // Each directive's text between its markers, as ForEachDirective visits them.
    struct Span {
        std::size_t from;
        std::size_t end;
    };
    std::vector<Span> directives;
    // Where the server's encoding pre-scan finds a page or tag directive (the open marker),
    // in code and strings too, outside its comments; only where the rules say it scans so.
    std::vector<std::size_t> scanned;
    // Too many to keep: whoever needs them searches the script again.
    bool overflowed = false;
};

// At most this many of each are kept, so that a script of nothing but directives cannot take
// more memory than a few megabytes for them.
inline constexpr std::size_t kMostKept = std::size_t{1} << 16;

// `passed`, if given, hears how far the reading has come, a piece at a time, so that the pages
// before that can be given back.
PageScan ScanPage(std::string_view script, const LiteralRules& rules,
                  const std::function<void(std::size_t)>& passed = {});

}  // namespace tarnwick::directive

#include "conversion/directive_scan.h"

#include <algorithm>
#include <optional>
#include <span>

#include "conversion/directive_text.h"

namespace tarnwick::directive {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// After a search that found nothing before `to`: where the next piece's search starts, so that
// a piece standing across the border is found there.
std::size_t NextFrom(std::size_t at, std::size_t to, std::string_view piece) {
    return std::max(at, to - std::min(to, piece.size() - 1));
}

// ForEachDirective's reading, resumable at a piece's end: blocks that open as a directive
// does, each to its first close, a comment to its own.
struct BlockReading {
    const TextMarker* directive = nullptr;
    std::span<const TextMarker> markers;
    std::size_t at = 0;
    std::size_t opened = kNone;  // inside a block opened here, looking for `close`
    std::string_view close;
    bool done = false;

    void Read(std::string_view script, std::size_t to, PageScan& scan) {
        const std::string_view blockOpen = directive->open.substr(0, 2);
        while (!done) {
            if (opened == kNone) {
                const std::size_t found = FindIn(script, blockOpen, at, to);
                if (found == kNone) {
                    at = NextFrom(at, to, blockOpen);
                    return;
                }
                opened = found;
                close = directive->close;
                for (const TextMarker& marker : markers) {
                    if (marker.action == TextAction::Skip && !marker.close.empty() &&
                        script.substr(found).starts_with(marker.open)) {
                        close = marker.close;
                    }
                }
                at = found + blockOpen.size();
            }
            const std::size_t end = FindIn(script, close, at, to);
            if (end == kNone) {
                at = NextFrom(at, to, close);
                return;
            }
            if (script.substr(opened).starts_with(directive->open) && close == directive->close) {
                if (scan.directives.size() == kMostKept) {
                    scan.overflowed = true;
                    done = true;
                    return;
                }
                scan.directives.push_back({opened + directive->open.size(), end});
            }
            at = end + close.size();
            opened = kNone;
        }
    }
};

// The server's encoding pre-scan: every "<%@ page" or "<%@ tag " outside its comments.
struct PreScan {
    const TextMarker* directive = nullptr;
    const TextMarker* comment = nullptr;
    std::size_t at = 0;
    bool inComment = false;
    bool done = false;

    void Read(std::string_view script, std::size_t to, PageScan& scan) {
        const std::string_view blockOpen = directive->open.substr(0, 2);
        while (!done) {
            if (inComment) {
                const std::size_t end = FindIn(script, comment->close, at, to);
                if (end == kNone) {
                    at = NextFrom(at, to, comment->close);
                    done = to == script.size();  // unclosed: the scan ends there
                    return;
                }
                at = end + comment->close.size();
                inComment = false;
            }
            const std::size_t found = FindIn(script, blockOpen, at, to);
            if (found == kNone) {
                at = NextFrom(at, to, blockOpen);
                return;
            }
            const std::string_view rest = script.substr(found);
            if (comment != nullptr && rest.starts_with(comment->open)) {
                inComment = true;
                at = found + comment->open.size();
                continue;
            }
            if (!rest.starts_with(directive->open)) {
                at = found + blockOpen.size();
                continue;
            }
            std::size_t name = found + directive->open.size();
            SkipSpace(script, name);
            const std::string_view word = script.substr(name);
            if (word.starts_with("page") || word.starts_with("tag ")) {
                if (scan.scanned.size() == kMostKept) {
                    scan.overflowed = true;
                    done = true;
                    return;
                }
                scan.scanned.push_back(found);
            }
            at = found + directive->open.size();
        }
    }
};

}  // namespace

PageScan ScanPage(std::string_view script, const LiteralRules& rules,
                  const std::function<void(std::size_t)>& passed) {
    PageScan scan;
    const TextMarker* directive = nullptr;
    for (const TextMarker& marker : rules.textMarkers) {
        if (marker.action == TextAction::Directive) {
            directive = &marker;
        }
    }
    if (directive == nullptr || directive->open.size() < 2) {
        return scan;
    }
    BlockReading blocks;
    blocks.directive = directive;
    blocks.markers = rules.textMarkers;
    std::optional<PreScan> preScan;
    if (rules.directivesScannedAnywhere) {
        const TextMarker* comment = nullptr;
        for (const TextMarker& marker : rules.textMarkers) {
            if (marker.action == TextAction::Skip &&
                marker.open.starts_with(directive->open.substr(0, 2))) {
                comment = &marker;
            }
        }
        preScan.emplace();
        preScan->directive = directive;
        preScan->comment = comment;
    }
    for (std::size_t to = std::min(script.size(), kScanPiece);;
         to = std::min(script.size(), to + kScanPiece)) {
        blocks.Read(script, to, scan);
        if (preScan) {
            preScan->Read(script, to, scan);
        }
        if (to == script.size() || scan.overflowed) {
            break;
        }
        if (passed) {
            passed(to);
        }
    }
    return scan;
}

}  // namespace tarnwick::directive

#include "conversion/script_writer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "conversion/characters.h"
#include "conversion/gb18030_alignment.h"

namespace tarnwick {
namespace {

// With the prefix "\x", byte 0xB5 becomes \xb5: the high four bits pick the first digit, the low
// four the second.
void AppendHexByte(std::string_view prefix, unsigned char byte, std::string& out) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out.append(prefix).push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

// The line with every `from` replaced by `to`.
void AppendReplacing(std::string_view line, std::string_view from, std::string_view to,
                     std::string& out) {
    // An empty pattern is found at 0 without end and removes nothing, so the loop below would not
    // finish.
    if (from.empty()) {
        out.append(line);
        return;
    }
    for (std::size_t at; (at = line.find(from)) != std::string_view::npos;) {
        out.append(line.substr(0, at)).append(to);
        line.remove_prefix(at + from.size());
    }
    out.append(line);
}

// Where escaping a piece of a line stopped: `done` is where its bytes are written up to, and
// `stopped` says an escape at `at` would cross the limit.
struct EscapedUpTo {
    std::size_t done;
    std::size_t at;
    bool stopped;
};

// Writes line from `begin` with its escapes, found a vector at a time, up to the first escape
// that would end past `stop` (the first unit is always taken) or the last one before `stop`.
// A short run before an escape and the escape's text are copied in moves of a fixed size, which
// the room kept for the worst case allows.
template <class L, bool kGb18030>
inline EscapedUpTo EscapeUpTo(const EscapesByFirstByte& escapes, const scan::Wanted& starts,
                              std::size_t worstPerByte, std::string_view line, std::size_t begin,
                              std::size_t stop, std::string& out) {
    constexpr std::size_t kPadded = EscapesByFirstByte::kPadded;
    if (starts.count == 0) {
        return {begin, begin, false};
    }
    const char* const base = line.data();
    const char* const end = base + stop;
    const char* const lineEnd = base + line.size();
    const char* done = base + begin;
    // In GB18030 a wanted byte may be a later byte of a character, where no escape starts.
    gb18030::Alignment alignment(done, lineEnd);
    EscapedUpTo result{};
    // Room for the worst case, and for a first escape that goes past `stop`.
    const std::size_t room = (stop - begin) * worstPerByte + 64 * worstPerByte;
    const std::size_t start = out.size();
    out.resize_and_overwrite(start + room, [&](char* data, std::size_t) {
        char* write = data + start;
        const auto put = [&](const char* from, std::size_t size) {
            std::memcpy(write, from, size);
            write += size;
        };
        for (const char* block = done; block < end; block += L::kWidth) {
            const auto left = static_cast<std::size_t>(end - block);
            std::uint32_t found = left >= L::kWidth ? scan::Match<L>(block, starts)
                                                    : scan::MatchShort<L>(block, left, starts);
            while (found != 0) {
                const char* const at = block + std::countr_zero(found);
                found &= found - 1;
                if (at < done) {
                    continue;  // inside the escape before
                }
                if constexpr (kGb18030) {
                    // Where the byte cannot go on the character before it, one surely starts.
                    if (at != done &&
                        gb18030::MayBeInside(static_cast<unsigned char>(at[-1]),
                                             static_cast<unsigned char>(at[0])) &&
                        alignment.CharacterHolding(at) != at) {
                        continue;
                    }
                }
                const auto offset = static_cast<std::size_t>(at - base);
                const EscapesByFirstByte::Entry* match = escapes.Match(line, offset);
                if (match == nullptr) {
                    continue;
                }
                const auto run = static_cast<std::size_t>(at - done);
                if (run <= kPadded && static_cast<std::size_t>(lineEnd - done) >= kPadded) {
                    std::memcpy(write, done, kPadded);
                    write += run;
                } else {
                    put(done, run);
                }
                if (offset + match->escape.from.size() > stop && offset != begin) {
                    result = {offset, offset, true};
                    return static_cast<std::size_t>(write - data);
                }
                if (escapes.padded) {
                    std::memcpy(write, match->to.data(), kPadded);
                    write += match->escape.to.size();
                } else {
                    put(match->escape.to.data(), match->escape.to.size());
                }
                done = at + match->escape.from.size();
                if constexpr (kGb18030) {
                    alignment.Starts(done);
                }
            }
        }
        const auto written = static_cast<std::size_t>(done - base);
        result = {written, written, written >= stop};
        return static_cast<std::size_t>(write - data);
    });
    return result;
}

#if defined(TARNWICK_SCAN_X86)
template <bool kGb18030>
TARNWICK_SCAN_AVX2 EscapedUpTo EscapeUpToAvx2(const EscapesByFirstByte& escapes,
                                              const scan::Wanted& starts, std::size_t worstPerByte,
                                              std::string_view line, std::size_t begin,
                                              std::size_t stop, std::string& out) {
    return EscapeUpTo<scan::Avx2, kGb18030>(escapes, starts, worstPerByte, line, begin, stop, out);
}
#endif

template <bool kGb18030>
EscapedUpTo EscapeUpToAt(scan::Level level, const EscapesByFirstByte& escapes,
                         const scan::Wanted& starts, std::size_t worstPerByte,
                         std::string_view line, std::size_t begin, std::size_t stop,
                         std::string& out) {
    switch (level) {
#if defined(TARNWICK_SCAN_X86)
        case scan::Level::Avx2:
            return EscapeUpToAvx2<kGb18030>(escapes, starts, worstPerByte, line, begin, stop, out);
        case scan::Level::Sse2:
            return EscapeUpTo<scan::Sse2, kGb18030>(escapes, starts, worstPerByte, line, begin,
                                                    stop, out);
#endif
        default:
            return EscapeUpTo<scan::Portable, kGb18030>(escapes, starts, worstPerByte, line, begin,
                                                        stop, out);
    }
}

}  // namespace

ScriptWriter::ScriptWriter(const Dialect& dialect, std::string_view lineEnd, LineEncoding encoding,
                           const HeredocPlan* plan)
    : dialect_(dialect),
      scriptLineEnd_(lineEnd),
      lineEnd_(dialect.ownLineEnds ? std::string_view() : scriptLineEnd_),
      encoding_(encoding),
      opening_(dialect.opening),
      closing_(dialect.closing),
      marker_(plan != nullptr ? plan->marker : std::string(dialect.marker)) {
    if (plan != nullptr && !plan->endsWithLf && !dialect.openingUnterminated.empty()) {
        opening_ = dialect.openingUnterminated;
        closing_ = dialect.closingUnterminated;
    }
    const bool gb18030 = encoding_ == LineEncoding::Gb18030;
    if (gb18030) {
        byteEscapedTrails_ = dialect_.gb18030TrailBytes;
    }
    for (Escape escape : dialect_.escapes) {
        if (gb18030 && !escape.fromGb18030.empty()) {
            escape.from = escape.fromGb18030;
        }
        if (encoding_ == LineEncoding::Windows1252 &&
            static_cast<unsigned char>(escape.from.front()) >= 0x80) {
            if (escape.fromWindows1252.empty()) {
                continue;
            }
            escape.from = escape.fromWindows1252;
        }
        escapes_.push_back(escape);
        worstPerByte_ = std::max(worstPerByte_,
                                 (escape.to.size() + escape.from.size() - 1) / escape.from.size());
        lookahead_ = std::max(lookahead_, escape.from.size());
        const auto start = static_cast<unsigned char>(escape.from.front());
        if (!mayStartEscape_[start] && !escapeStarts_.Add(start)) {
            throw std::length_error("a dialect's escapes start with more bytes than are searched");
        }
        mayStartEscape_[start] = true;
    }
    byFirst_ = EscapesByFirstByte(escapes_);
    takesLinesInParts_ =
        dialect_.chunkBytes == 0 && encoding_ != LineEncoding::Gb18030 &&
        std::ranges::all_of(escapes_, [](const Escape& e) { return e.from.size() == 1; });
}

void ScriptWriter::AppendLine(std::string_view line, std::size_t group, std::string& out) const {
    if (group != 0) {
        AppendReplacing(line, "#", std::to_string(group), out);
    } else if (!dialect_.charsets.utf8.empty()) {
        AppendReplacing(line, kCharsetMark, dialect_.charsets.For(encoding_), out);
    } else {
        AppendReplacing(line, dialect_.marker, marker_, out);
    }
    out.append(scriptLineEnd_);
}

void ScriptWriter::Begin(std::string& out) {
    groups_ = 0;
    inGroup_ = 0;
    for (std::string_view line : opening_) {
        AppendLine(line, 0, out);
    }
}

// Only makes room and counts nothing: the caller reports what it writes through BeforeStatements.
// With groups of 3, after three statements the next call closes group 1, opens group 2 and returns
// 3. A full group thus stays open until another statement or End comes.
std::size_t ScriptWriter::GroupRoom(std::string& out) {
    const std::size_t size = dialect_.groupStatements;
    if (size == 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    if (groups_ == 0 || inGroup_ == size) {
        if (groups_ != 0) {
            for (std::string_view line : dialect_.groupClosing) {
                AppendLine(line, groups_, out);
            }
        }
        ++groups_;
        inGroup_ = 0;
        for (std::string_view line : dialect_.groupOpening) {
            AppendLine(line, groups_, out);
        }
    }
    return size - inGroup_;
}

// count must not exceed what GroupRoom returns: a full group is recognised by inGroup_ being equal
// to the size, so the count must not jump past it.
void ScriptWriter::BeforeStatements(std::size_t count, std::string& out) {
    if (dialect_.groupStatements != 0) {
        GroupRoom(out);
        inGroup_ += count;
    }
}

void ScriptWriter::End(std::string& out) {
    if (groups_ != 0) {
        for (std::string_view line : dialect_.groupClosing) {
            AppendLine(line, groups_, out);
        }
    }
    for (std::string_view line : closing_) {
        // The call line is a pattern that is written once for each group opened, in order, and not
        // at all if there were none.
        if (!dialect_.groupCall.empty() && line == dialect_.groupCall) {
            for (std::size_t group = 1; group <= groups_; ++group) {
                AppendLine(line, group, out);
            }
        } else {
            AppendLine(line, 0, out);
        }
    }
    // AppendLine has put a line end after the last line; cutting off its length leaves that line
    // bare.
    if (dialect_.lastLineBare && !closing_.empty()) {
        out.resize(out.size() - scriptLineEnd_.size());
    }
    groups_ = 0;
    inGroup_ = 0;
}

void ScriptWriter::StatementPart(std::string_view part, std::string& out) const {
    AppendEscapedBytes(part, out);
}

// Moves at past the bytes written, so repeated calls walk through the line. Each chunk counts as
// one statement in its group.
void ScriptWriter::WriteChunk(std::string_view line, std::size_t& at, std::size_t limit,
                              std::string& out) {
    BeforeStatements(1, out);
    out.append(dialect_.chunkHead);
    at = AppendEscaped(line, at, limit, out);
    out.append(dialect_.chunkTail);
}

void ScriptWriter::Statement(std::string_view sourceLine, Terminator terminator, std::string& out) {
    std::size_t at = 0;
    if (dialect_.chunkBytes != 0) {
        // The limit counts source bytes before escaping. With chunks of 1000, an ASCII line of
        // 2500 bytes gives two chunks and leaves 500 for the closing statement; one of 2000 gives
        // one chunk and leaves 1000. AppendEscaped takes at least one character, so the loop
        // always moves on.
        while (sourceLine.size() - at > dialect_.chunkBytes) {
            WriteChunk(sourceLine, at, dialect_.chunkBytes, out);
        }
    }
    BeforeStatements(1, out);
    out.append(dialect_.head);
    AppendEscaped(sourceLine, at, std::string_view::npos, out);
    StatementEnd(terminator, out);
}

EscapesByFirstByte::EscapesByFirstByte(std::span<const Escape> escapes) {
    std::array<bool, 256> grouped{};
    for (const Escape& lead : escapes) {
        const auto byte = static_cast<unsigned char>(lead.from.front());
        if (grouped[byte]) {
            continue;
        }
        grouped[byte] = true;
        first[byte] = static_cast<std::uint8_t>(entries.size());
        for (const Escape& escape : escapes) {
            if (escape.from.front() != lead.from.front()) {
                continue;
            }
            Entry& entry = entries.emplace_back(Entry{.escape = escape});
            if (escape.to.size() <= kPadded) {
                std::ranges::copy(escape.to, entry.to.begin());
            } else {
                padded = false;
            }
        }
        count[byte] = static_cast<std::uint8_t>(entries.size() - first[byte]);
    }
    if (entries.size() > std::numeric_limits<std::uint8_t>::max()) {
        throw std::length_error("a dialect with more escapes than are grouped");
    }
}

const EscapesByFirstByte::Entry* EscapesByFirstByte::Match(std::string_view line,
                                                           std::size_t at) const {
    const auto byte = static_cast<unsigned char>(line[at]);
    const std::size_t left = line.size() - at;
    const Entry* const group = entries.data() + first[byte];
    for (const Entry* entry = group; entry != group + count[byte]; ++entry) {
        // The first byte is the group's: it is all of the common escapes.
        const std::string_view from = entry->escape.from;
        if (from.size() == 1 ||
            (from.size() <= left &&
             std::memcmp(line.data() + at + 1, from.data() + 1, from.size() - 1) == 0)) {
            return entry;
        }
    }
    return nullptr;
}

const Escape* ScriptWriter::EscapeAt(std::string_view line, std::size_t at) const {
    const EscapesByFirstByte::Entry* match = byFirst_.Match(line, at);
    return match != nullptr ? &match->escape : nullptr;
}

std::size_t ScriptWriter::AppendEscaped(std::string_view line, std::size_t begin, std::size_t limit,
                                        std::string& out) const {
    // UTF-8 patterns start with a lead byte, so a plain byte scan finds them only where a
    // character starts; in Windows-1252 every byte starts one.
    const bool gb18030 = encoding_ == LineEncoding::Gb18030;
    const bool whole = limit >= line.size() - begin;
    if (!gb18030 && whole) {
        AppendEscapedBytes(line.substr(begin), out);
        return line.size();
    }
    if (!gb18030 || byteEscapedTrails_.empty()) {
        return AppendEscapedBytesWithin(line, begin, whole ? line.size() : begin + limit, out);
    }
    std::size_t done = begin;
    std::size_t at = begin;
    while (at < line.size()) {
        const Escape* match =
            mayStartEscape_[static_cast<unsigned char>(line[at])] ? EscapeAt(line, at) : nullptr;
        const std::size_t length =
            match ? match->from.size() : CharacterLength(line, at, encoding_);
        if (at > begin && at + length - begin > limit) {
            break;
        }
        if (match != nullptr) {
            out.append(line.substr(done, at - done)).append(match->to);
            done = at + length;
        } else if (length == 2 && byteEscapedTrails_.find(line[at + 1]) != std::string_view::npos) {
            out.append(line.substr(done, at - done));
            AppendHexByte(dialect_.byteEscape, static_cast<unsigned char>(line[at]), out);
            AppendHexByte(dialect_.byteEscape, static_cast<unsigned char>(line[at + 1]), out);
            done = at + length;
        }
        at += length;
    }
    out.append(line.substr(done, at - done));
    return at;
}

// The same piece as the loop over characters below gives, found with the scanner: escapes up to
// the first that would cross `stop`, then the character that `stop` may fall inside.
std::size_t ScriptWriter::AppendEscapedBytesWithin(std::string_view line, std::size_t begin,
                                                   std::size_t stop, std::string& out) const {
    const char* const base = line.data();
    const bool gb18030 = encoding_ == LineEncoding::Gb18030;
    const EscapedUpTo escaped = gb18030
                                    ? EscapeUpToAt<true>(level_, byFirst_, escapeStarts_,
                                                         worstPerByte_, line, begin, stop, out)
                                    : EscapeUpToAt<false>(level_, byFirst_, escapeStarts_,
                                                          worstPerByte_, line, begin, stop, out);
    if (escaped.stopped) {
        return escaped.at;
    }
    const char* const done = base + escaped.done;
    std::size_t cut = stop;
    const bool inside = stop < line.size();  // else the line's end, where nothing is cut
    if (inside && gb18030) {
        gb18030::Alignment alignment(done, base + line.size());
        const auto lead = static_cast<std::size_t>(alignment.CharacterHolding(base + stop) - base);
        if (lead < stop) {
            cut = lead > begin ? lead : lead + gb18030::Length(base + lead, base + line.size());
        }
    } else if (inside && encoding_ == LineEncoding::Utf8) {
        // A lead byte always starts a character; continuation bytes it does not take stand
        // alone. So `stop` is inside a character only behind a lead at most three bytes back.
        const auto isContinuation = [&](std::size_t i) {
            return (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
        };
        const auto floor = static_cast<std::size_t>(done - base);
        if (isContinuation(stop)) {
            std::size_t lead = stop;
            while (lead > floor && lead + 3 > stop && isContinuation(lead)) {
                --lead;
            }
            const std::size_t length = CharacterLength(line, lead, encoding_);
            if (!isContinuation(lead) && lead + length > stop) {
                cut = lead > begin ? lead : lead + length;
            }
        }
    }
    out.append(std::string_view(done, base + cut));
    return cut;
}

void ScriptWriter::AppendEscapedBytes(std::string_view line, std::string& out) const {
    if (escapes_.empty()) {
        out.append(line);
        return;
    }
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const char* done = begin;
    for (const char* at = begin; (at = scan::Find(at, end, escapeStarts_, level_)) != end;) {
        const Escape* match = EscapeAt(line, static_cast<std::size_t>(at - begin));
        if (match == nullptr) {
            // The byte can start an escape but the rest does not match. It stays in the pending
            // run, because done does not move.
            ++at;
            continue;
        }
        // Not append(first, last): built with clang 14 on libstdc++ 12 (the fuzzers) that
        // copies the whole string every time.
        out.append(std::string_view(done, at)).append(match->to);
        at += match->from.size();
        done = at;
    }
    out.append(std::string_view(done, end));
}

}  // namespace tarnwick

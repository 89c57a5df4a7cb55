#include "conversion/script_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <initializer_list>

#include "conversion/characters.h"

namespace tarnwick {
namespace {

void AppendHexByte(std::string_view prefix, unsigned char byte, std::string& out) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out.append(prefix).push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 0xF]);
}

void Put(char*& write, std::string_view text) {
    write = std::copy(text.begin(), text.end(), write);
}

// The table's escapes replace a single byte, so this is where a conversion spends its time:
// `head`, the line with each `from` replaced by `to`, then `after` are written with the buffer
// grown once, sixteen (or eight) bytes of the line copied and searched at a time.
void AppendReplacingByte(std::string_view head, std::string_view line, char from,
                         std::string_view to, std::initializer_list<std::string_view> after,
                         std::string& out) {
    std::size_t ends = head.size();
    for (std::string_view text : after) {
        ends += text.size();
    }
    // Room for the worst case, except for a very long line, which is counted first so that it
    // does not take twice its size.
    constexpr std::size_t kLongLine = 1 << 20;
    const std::size_t growth = to.size() > 1 && line.size() > kLongLine
                                   ? static_cast<std::size_t>(std::ranges::count(line, from))
                                   : line.size();
    const std::size_t start = out.size();
    out.resize(start + ends + line.size() + growth * (std::max<std::size_t>(to.size(), 1) - 1));
    char* write = out.data() + start;
    Put(write, head);
    const char* read = line.data();
    const char* const end = read + line.size();
    auto replace = [&] {
        for (char c : to) {
            *write++ = c;
        }
        ++read;
    };
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(from);
    while (end - read >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(read));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(write), bytes);
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        if (found == 0) {
            read += 16;
            write += 16;
            continue;
        }
        const int at = std::countr_zero(found);
        read += at;
        write += at;
        replace();
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // A word's bytes equal to `from` become zero bytes under the xor; the lowest set high
        // bit of `found` marks the first of them (higher ones may be false, and are not used).
        constexpr std::uint64_t kLow = 0x0101010101010101;
        constexpr std::uint64_t kHigh = 0x8080808080808080;
        const std::uint64_t pattern = kLow * static_cast<unsigned char>(from);
        while (end - read >= 8) {
            std::uint64_t word;
            std::memcpy(&word, read, 8);
            std::memcpy(write, &word, 8);  // the room is there: the rest of the line still follows
            const std::uint64_t x = word ^ pattern;
            const std::uint64_t found = (x - kLow) & ~x & kHigh;
            if (found == 0) {
                read += 8;
                write += 8;
                continue;
            }
            const int at = std::countr_zero(found) / 8;
            read += at;
            write += at;
            replace();
        }
    }
    while (read != end) {
        if (*read == from) {
            replace();
        } else {
            *write++ = *read++;
        }
    }
    for (std::string_view text : after) {
        Put(write, text);
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
}

}  // namespace

ScriptWriter::ScriptWriter(const ScriptForm& form, std::string_view lineEnd, Escaping mode,
                           LineEncoding encoding)
    : form_(form),
      dialect_(form_.DialectFor(mode)),
      lineEnd_(lineEnd),
      encoding_(mode == Escaping::Exact ? encoding : LineEncoding::Utf8) {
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
        lookahead_ = std::max(lookahead_, escape.from.size());
        mayStartEscape_[static_cast<unsigned char>(escape.from.front())] = true;
    }
    if (!escapes_.empty()) {
        onlyEscapeStart_ = escapes_.front().from.front();
        for (const Escape& escape : escapes_) {
            if (escape.from.front() != onlyEscapeStart_) {
                onlyEscapeStart_ = 0;
            }
        }
    }
    takesLinesInParts_ =
        dialect_.chunkBytes == 0 && encoding_ != LineEncoding::Gb18030 &&
        std::ranges::all_of(escapes_, [](const Escape& e) { return e.from.size() == 1; });
}

void ScriptWriter::Begin(std::string& out) const {
    for (std::string_view line : form_.opening) {
        out.append(line).append(lineEnd_);
    }
}

void ScriptWriter::End(std::string& out) const {
    for (std::string_view line : form_.closing) {
        out.append(line).append(lineEnd_);
    }
}

void ScriptWriter::StatementPart(std::string_view part, std::string& out) const {
    AppendEscapedBytes(part, out);
}

void ScriptWriter::Statement(std::string_view sourceLine, std::string& out) const {
    if (TakesLinesInParts() && escapes_.size() == 1) {
        const Escape& escape = escapes_.front();
        AppendReplacingByte(dialect_.head, sourceLine, escape.from.front(), escape.to,
                            {dialect_.tail, lineEnd_}, out);
        return;
    }
    std::size_t at = 0;
    if (dialect_.chunkBytes != 0) {
        while (sourceLine.size() - at > dialect_.chunkBytes) {
            out.append(dialect_.chunkHead);
            at = AppendEscaped(sourceLine, at, dialect_.chunkBytes, out);
            out.append(dialect_.chunkTail);
        }
    }
    out.append(dialect_.head);
    AppendEscaped(sourceLine, at, std::string_view::npos, out);
    out.append(dialect_.tail).append(lineEnd_);
}

const Escape* ScriptWriter::EscapeAt(std::string_view line, std::size_t at) const {
    for (const Escape& escape : escapes_) {
        if (line.substr(at).starts_with(escape.from)) {
            return &escape;
        }
    }
    return nullptr;
}

std::size_t ScriptWriter::AppendEscaped(std::string_view line, std::size_t begin, std::size_t limit,
                                        std::string& out) const {
    // UTF-8 patterns start with a lead byte, so a plain byte scan finds them only where a
    // character starts; in Windows-1252 every byte starts one.
    if (encoding_ != LineEncoding::Gb18030 && limit == std::string_view::npos) {
        AppendEscapedBytes(line.substr(begin), out);
        return line.size();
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

void ScriptWriter::AppendEscapedBytes(std::string_view line, std::string& out) const {
    if (escapes_.size() == 1 && escapes_.front().from.size() == 1) {
        AppendReplacingByte({}, line, escapes_.front().from.front(), escapes_.front().to, {}, out);
        return;
    }
    std::size_t done = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        if (onlyEscapeStart_ != 0) {
            at = line.find(onlyEscapeStart_, at);
            if (at == std::string_view::npos) {
                break;
            }
        } else if (!mayStartEscape_[static_cast<unsigned char>(line[at])]) {
            ++at;
            continue;
        }
        const Escape* match = EscapeAt(line, at);
        if (match == nullptr) {
            ++at;
            continue;
        }
        out.append(line.substr(done, at - done)).append(match->to);
        at += match->from.size();
        done = at;
    }
    out.append(line.substr(done));
}

}  // namespace tarnwick

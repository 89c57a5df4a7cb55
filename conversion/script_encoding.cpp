#include "conversion/script_encoding.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "conversion/ascii.h"
#include "conversion/byte_scan.h"
#include "conversion/codec.h"
#include "conversion/directive_text.h"
#include "conversion/literal_rules.h"
#include "conversion/refusal_place.h"

namespace tarnwick {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool AppendLatin1(char32_t code, std::string& out) {
    if (code > 0xFF) {
        return false;
    }
    out.push_back(static_cast<char>(code));
    return true;
}

bool AppendAscii(char32_t code, std::string& out) {
    if (code > 0x7F) {
        return false;
    }
    out.push_back(static_cast<char>(code));
    return true;
}

struct KnownName {
    std::string_view name;
    LineEncoding encoding;
    EscapedCharacters escaped;
    bool utf16 = false;
};

// The charset names, as Java takes them (ignoring case, and nothing around them), whose bytes the
// reverse reads a script in and writes as the container does, every byte and escape alike.
// Tomcat takes GBK, GB2312, CP936, windows-1252 and Cp1252 too, but writes "?" for bytes the
// reverse would copy as they stand: a GB18030 character of four bytes under GBK, the five bytes
// windows-1252 leaves out.
constexpr KnownName kKnownNames[] = {
    {"UTF-8", LineEncoding::Utf8, EscapedCharacters::All},
    {"UTF8", LineEncoding::Utf8, EscapedCharacters::All},
    {"UTF-16", LineEncoding::Utf8, EscapedCharacters::All, true},
    {"GB18030", LineEncoding::Gb18030, EscapedCharacters::All},
    {"ISO-8859-1", LineEncoding::Windows1252, EscapedCharacters::Latin1},
    {"ISO8859_1", LineEncoding::Windows1252, EscapedCharacters::Latin1},
    {"ISO8859-1", LineEncoding::Windows1252, EscapedCharacters::Latin1},
    {"latin1", LineEncoding::Windows1252, EscapedCharacters::Latin1},
};

// Windows' code pages as IIS converts with them; 1252 there maps the five bytes as Windows-1252
// does here, to and from U+0081 and the others.
struct KnownCodePage {
    std::string_view number;
    LineEncoding encoding;
    EscapedCharacters escaped;
};
constexpr KnownCodePage kKnownCodePages[] = {
    {"65001", LineEncoding::Utf8, EscapedCharacters::All},
    {"54936", LineEncoding::Gb18030, EscapedCharacters::All},
    {"936", LineEncoding::Gb18030, EscapedCharacters::Ascii},
    {"1252", LineEncoding::Windows1252, EscapedCharacters::All},
    {"28591", LineEncoding::Windows1252, EscapedCharacters::Latin1},
};

std::optional<DeclaredEncoding> Named(std::string_view value) {
    for (const KnownName& known : kKnownNames) {
        if (ascii::SameIgnoringCase(known.name, value)) {
            return DeclaredEncoding{known.encoding, known.escaped, std::string(value), known.utf16};
        }
    }
    return std::nullopt;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The charset a content type names, "" for none.
std::string_view ContentTypeCharset(std::string_view value) {
    const std::size_t at = ascii::FindIgnoringCase(value, "charset=");
    if (at == kNone) {
        return {};
    }
    std::string_view charset = value.substr(at + 8);
    charset = charset.substr(0, std::min(charset.find(';'), charset.size()));
    while (!charset.empty() && IsSpace(charset.back())) {
        charset.remove_suffix(1);
    }
    if (charset.size() >= 2 && (charset.front() == '"' || charset.front() == '\'') &&
        charset.back() == charset.front()) {
        charset = charset.substr(1, charset.size() - 2);
    }
    return charset;
}

}  // namespace

bool IsKnownCharsetName(std::string_view name) {
    return Named(name).has_value();
}

EncodingDeclaration DeclaredEncodingOf(std::string_view script, const ScriptForm& form,
                                       LineEncoding readAs) {
    return DeclaredEncodingOf(script, form, readAs, directive::ScanPage(script, form.reading));
}

EncodingDeclaration DeclaredEncodingOf(std::string_view script, const ScriptForm& form,
                                       LineEncoding readAs, const directive::PageScan& scan) {
    const LiteralRules& rules = form.reading;
    EncodingDeclaration result;
    const auto refuse = [&](std::size_t offset, RefusalKind kind = RefusalKind::NotModelled) {
        result.declared.reset();
        result.refused = RefusalAt(script, offset, kind, readAs);
    };
    // UTF-8's mark chooses the encoding the page is read in; a pageEncoding that names
    // another fails the page, a content type's charset only changes what it is sent in.
    const bool marked = rules.byteOrderMarkNamesEncoding && script.starts_with(kUtf8Mark);
    if (marked) {
        result.declared = DeclaredEncoding{LineEncoding::Utf8, EscapedCharacters::All, "UTF-8"};
    }
    const auto declare = [&](std::optional<DeclaredEncoding> named, std::size_t offset,
                             CharsetValue how) {
        if (!named) {
            refuse(offset);
        } else if (!result.declared) {
            result.declared = std::move(named);
        } else if (result.declared->encoding != named->encoding ||
                   result.declared->escaped != named->escaped ||
                   result.declared->utf16 != named->utf16) {
            // Read in one encoding and written in another.
            refuse(offset, marked && how == CharsetValue::Name ? RefusalKind::WouldNotRun
                                                               : RefusalKind::NotModelled);
        }
    };
    const bool named = std::ranges::none_of(
        rules.directives, [](const DirectiveRule& rule) { return rule.name.empty(); });
    const auto visit = [&](std::size_t from, std::string_view text) {
        std::size_t at = 0;
        if (named) {
            directive::SkipSpace(text, at);
            directive::Name(text, at);
        }
        directive::ForEachAttribute(text, at, [&](const directive::Attribute& a) {
            for (const DirectiveRule& rule : rules.directives) {
                for (const DirectiveAttribute& known : rule.attributes) {
                    const bool same = rules.directivesIgnoreCase
                                          ? ascii::SameIgnoringCase(known.name, a.name)
                                          : known.name == a.name;
                    if (!same || known.charset == CharsetValue::None || result.refused) {
                        continue;
                    }
                    const std::size_t offset = from + a.at;
                    if (known.charset == CharsetValue::Name) {
                        declare(Named(a.value), offset, known.charset);
                    } else if (known.charset == CharsetValue::ContentType) {
                        if (const std::string_view charset = ContentTypeCharset(a.value);
                            !charset.empty()) {
                            declare(Named(charset), offset, known.charset);
                        }
                    } else {
                        std::optional<DeclaredEncoding> page;
                        for (const KnownCodePage& code : kKnownCodePages) {
                            if (a.value == code.number) {
                                page = DeclaredEncoding{code.encoding, code.escaped,
                                                        std::string(a.value)};
                            }
                        }
                        declare(std::move(page), offset, known.charset);
                    }
                }
            }
            return true;
        });
        return !result.refused;
    };
    if (scan.overflowed) {
        directive::ForEachDirective(script, rules, visit);
    } else {
        for (const directive::PageScan::Span& span : scan.directives) {
            if (!visit(span.from, script.substr(span.from, span.end - span.from))) {
                break;
            }
        }
    }
    return result;
}

CharacterWriter WriterFor(EscapedCharacters escaped, LineEncoding, CharacterWriter own) {
    switch (escaped) {
        case EscapedCharacters::Latin1:
            return AppendLatin1;
        case EscapedCharacters::Ascii:
            return AppendAscii;
        default:
            return own;
    }
}

bool HasNonAscii(std::string_view bytes) {
    const char* end = bytes.data() + bytes.size();
    return scan::FindNonAscii(bytes.data(), end, scan::ActiveLevel()) != end;
}

bool ServerDecidesUnnamedEncoding(const ScriptForm& form) {
    return std::ranges::any_of(form.reading.directives, [](const DirectiveRule& rule) {
        return std::ranges::any_of(rule.attributes, [](const DirectiveAttribute& attribute) {
            return attribute.charset != CharsetValue::None;
        });
    });
}

OtherReadings OtherReadingsOf(std::string_view script, LineEncoding found, const ScriptForm& form) {
    OtherReadings other;
    const bool serverDecides = ServerDecidesUnnamedEncoding(form);
    if (found == LineEncoding::Gb18030) {
        other.windows1252 = true;
        other.utf8 = serverDecides;
        other.splitsDiffer = form.reading.codePoints;
    } else if (found == LineEncoding::Utf8 && (serverDecides || !HasNonAscii(script))) {
        other.gb18030 = true;
        other.windows1252 = true;
    } else if (found == LineEncoding::Windows1252 && serverDecides) {
        other.utf8 = true;
        other.gb18030 = true;
    }
    return other;
}

namespace {
thread_local EscapeWatch* tWatch = nullptr;
}  // namespace

EscapeWatch::EscapeWatch(LineEncoding encoding, CharacterWriter inner)
    : inner_(inner != nullptr                        ? inner
             : encoding == LineEncoding::Gb18030     ? AppendGb18030
             : encoding == LineEncoding::Windows1252 ? AppendWindows1252
                                                     : AppendUtf8),
      outer_(tWatch) {
    tWatch = this;
}

EscapeWatch::~EscapeWatch() {
    tWatch = outer_;
}

CharacterWriter EscapeWatch::Writer() const {
    return Write;
}

bool EscapeWatch::Write(char32_t code, std::string& out) {
    tWatch->namedAboveAscii_ = tWatch->namedAboveAscii_ || code > 0x7F;
    return tWatch->inner_(code, out);
}

void PageDigest::Mix(std::uint64_t word) {
    low_ = (low_ ^ word) * 0x100000001B3ull;
    low_ ^= low_ >> 29;
    high_ = (high_ ^ word) * 0xFF51AFD7ED558CCDull;
    high_ ^= high_ >> 33;
}

void PageDigest::Add(std::string_view piece) {
    length_ += piece.size();
    std::size_t at = 0;
    while (pendingBytes_ != 0 && at < piece.size()) {
        nonAscii_ |= static_cast<unsigned char>(piece[at]);
        pending_ |= std::uint64_t{static_cast<unsigned char>(piece[at++])} << (8 * pendingBytes_);
        if (++pendingBytes_ == 8) {
            Mix(pending_);
            pending_ = 0;
            pendingBytes_ = 0;
        }
    }
    for (; at + 8 <= piece.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, piece.data() + at, 8);
        nonAscii_ |= (word & 0x8080808080808080ull) != 0 ? 0x80 : 0;
        Mix(word);
    }
    for (; at < piece.size(); ++at) {
        nonAscii_ |= static_cast<unsigned char>(piece[at]);
        pending_ |= std::uint64_t{static_cast<unsigned char>(piece[at])} << (8 * pendingBytes_++);
    }
    nonAscii_ &= 0x80;
}

bool PageDigest::operator==(const PageDigest& other) const {
    return low_ == other.low_ && high_ == other.high_ && length_ == other.length_ &&
           pending_ == other.pending_ && pendingBytes_ == other.pendingBytes_;
}

std::optional<PageDigest> DigestOfReading(std::string_view script, const ScriptForm& form,
                                          LineEncoding encoding, CharacterWriter writeCharacter,
                                          ReverseMode mode) {
    PageDigest digest;
    const ScriptForm* given = &form;
    const std::optional<ReverseError> refused = ReverseScript(
        script, given, encoding, writeCharacter,
        [&](std::string& text, std::size_t) {
            digest.Add(text);
            text.clear();
        },
        mode);
    if (refused) {
        return std::nullopt;
    }
    return digest;
}

}  // namespace tarnwick

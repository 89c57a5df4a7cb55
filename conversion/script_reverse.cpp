#include "conversion/script_reverse.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>

#include "conversion/characters.h"
#include "conversion/line_splitter.h"

namespace tarnwick {
namespace {

constexpr std::size_t kExcerptBytes = 80;
// A Java string constant holds at most this many bytes of modified UTF-8.
constexpr std::size_t kJavaConstantBytes = 65535;

unsigned char ByteAt(std::string_view text, std::size_t at) {
    return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
}

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

int HexValue(unsigned char c) {
    if (InRange(c, '0', '9')) {
        return c - '0';
    }
    if (InRange(c | 0x20, 'a', 'f')) {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

bool IsNameChar(unsigned char c) {
    return std::isalnum(c) != 0 || c == '_' || c == '$';
}

bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

bool StartsWith(std::string_view text, std::string_view start, bool ignoreCase) {
    return text.size() >= start.size() &&
           (ignoreCase ? SameIgnoringCase(text.substr(0, start.size()), start)
                       : text.starts_with(start));
}

bool HoldsIgnoringCase(std::string_view text, std::string_view piece) {
    for (std::size_t at = 0; at + piece.size() <= text.size(); ++at) {
        if (SameIgnoringCase(text.substr(at, piece.size()), piece)) {
            return true;
        }
    }
    return false;
}

bool IsSurrogate(std::uint32_t code) {
    return code >= 0xD800 && code <= 0xDFFF;
}

// Modified UTF-8, as a Java class file stores a string constant.
std::size_t JavaConstantBytes(std::uint32_t code) {
    return code == 0 ? 2 : code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 6;
}

// The same for a character as it stands in the source; in GB18030 and Windows-1252 the most
// it can take.
std::size_t JavaConstantBytes(std::string_view character, LineEncoding encoding) {
    if (encoding == LineEncoding::Windows1252) {
        return ByteAt(character, 0) < 0x80 ? 1 : 3;
    }
    if (encoding == LineEncoding::Utf8) {
        switch (character.size()) {
            case 1:
                return character[0] == '\0' ? 2 : 1;
            case 4:
                return 6;
            default:
                return character.size();
        }
    }
    return character.size() == 1   ? 1
           : character.size() == 2 ? 3
                                   : (ByteAt(character, 0) >= 0x90 ? 6 : 3);
}

// Reads the statements of one line; the form's rules are known.
class LineReader {
  public:
    LineReader(const LiteralRules& rules, LineEncoding encoding, CharacterWriter write,
               std::string_view text, std::string& out)
        : rules_(rules), encoding_(encoding), write_(write), text_(text), out_(out) {}

    // Returns false when the line is not a sequence of literal print statements and comments.
    bool Read(bool& inBlockComment, bool closedBlock) {
        bool separated = true;
        for (;;) {
            SkipBlanks();
            if (inBlockComment) {
                const std::size_t end = text_.find("*/", at_);
                if (end == std::string_view::npos) {
                    return true;
                }
                at_ = end + 2;
                inBlockComment = false;
                continue;
            }
            if (AtEnd()) {
                return separated || !rules_.semicolonRequired || closedBlock;
            }
            if (rules_.blockComments && Eat("/*")) {
                inBlockComment = true;
                continue;
            }
            if (AtLineComment()) {
                // A comment does not hide the end of the block from the server or from Php.
                return (separated || !rules_.semicolonRequired || closedBlock) &&
                       (rules_.blockClose.empty() ||
                        text_.find(rules_.blockClose, at_) == std::string_view::npos);
            }
            if (Eat(";") || Eat(std::string_view(&rules_.statementSeparator, 1))) {
                separated = true;
                continue;
            }
            if (!separated) {
                return false;
            }
            if (!IgnoredStatement() && !Statement()) {
                return false;
            }
            separated = false;
        }
    }

  private:
    bool AtEnd() const { return at_ >= text_.size(); }
    unsigned char Peek(std::size_t ahead = 0) const { return ByteAt(text_, at_ + ahead); }

    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek())) {
            ++at_;
        }
    }

    bool Eat(std::string_view piece) {
        if (!text_.substr(at_).starts_with(piece)) {
            return false;
        }
        at_ += piece.size();
        return true;
    }

    // A name, not followed by more of a name.
    bool EatName(std::string_view name, bool ignoreCase) {
        if (!StartsWith(text_.substr(at_), name, ignoreCase) || IsNameChar(Peek(name.size()))) {
            return false;
        }
        at_ += name.size();
        return true;
    }

    bool AtLineComment() {
        return std::ranges::any_of(rules_.lineComments, [&](std::string_view marker) {
            // A word ("Rem") must stand alone; VB names are not case-sensitive.
            if (IsNameChar(static_cast<unsigned char>(marker.back()))) {
                return StartsWith(text_.substr(at_), marker, true) &&
                       !IsNameChar(Peek(marker.size()));
            }
            return text_.substr(at_).starts_with(marker);
        });
    }

    bool IgnoredStatement() {
        for (std::string_view statement : rules_.ignoredStatements) {
            const std::size_t start = at_;
            if (EatName(statement, false)) {
                SkipBlanks();
                if (Peek() == ';') {
                    return true;
                }
            }
            at_ = start;
        }
        return false;
    }

    bool Statement() {
        const Printer* printer = nullptr;
        for (const Printer& candidate : rules_.printers) {
            if (EatName(candidate.name, rules_.printersIgnoreCase)) {
                printer = &candidate;
                break;
            }
        }
        if (printer == nullptr) {
            return false;
        }
        SkipBlanks();
        const bool parenthesis = Eat("(");
        if (printer->needsParentheses && !parenthesis) {
            return false;
        }
        do {
            if (!Expression()) {
                return false;
            }
            SkipBlanks();
        } while (printer->takesList && Eat(","));
        if (parenthesis && !Eat(")")) {
            return false;
        }
        out_.append(printer->writesAfter);
        return true;
    }

    // Texts joined by the language's concatenation.
    bool Expression() {
        javaBytes_ = 0;
        for (;;) {
            SkipBlanks();
            if (!Item()) {
                return false;
            }
            SkipBlanks();
            if (AtEnd() ||
                rules_.concatenation.find(static_cast<char>(Peek())) == std::string_view::npos) {
                break;
            }
            ++at_;
        }
        return !rules_.javaSource || javaBytes_ <= kJavaConstantBytes;
    }

    bool Item() {
        for (const QuoteRules& quote : rules_.quotes) {
            if (Peek() == static_cast<unsigned char>(quote.quote) && !AtEnd()) {
                ++at_;
                return Literal(quote);
            }
        }
        for (const NamedText& constant : rules_.constants) {
            if (EatName(constant.name, rules_.constantsIgnoreCase)) {
                out_.append(constant.text);
                return true;
            }
        }
        return rules_.characterCodes && CharacterCode();
    }

    // Chr(n) for ASCII, ChrW(n) for any character; n in decimal or as &Hhex.
    bool CharacterCode() {
        const bool wide = EatName("ChrW", true);
        if (!wide && !EatName("Chr", true)) {
            return false;
        }
        SkipBlanks();
        if (!Eat("(")) {
            return false;
        }
        SkipBlanks();
        std::uint32_t code = 0;
        std::size_t digits = 0;
        if (StartsWith(text_.substr(at_), "&H", true)) {
            at_ += 2;
            for (; HexValue(Peek()) >= 0 && digits < 8; ++digits, ++at_) {
                code = code * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
            }
            Eat("&");
        } else {
            for (; InRange(Peek(), '0', '9') && digits < 8; ++digits, ++at_) {
                code = code * 10 + (Peek() - '0');
            }
        }
        SkipBlanks();
        if (digits == 0 || !Eat(")") || code > (wide ? 0xFFFFu : 0x7Fu) || IsSurrogate(code)) {
            return false;
        }
        return Character(code);
    }

    bool Character(std::uint32_t code) {
        javaBytes_ += JavaConstantBytes(code);
        return write_(code, out_);
    }

    bool Literal(const QuoteRules& quote) {
        const char mark = quote.quote;
        for (;;) {
            if (AtEnd()) {
                return false;  // not closed on its line
            }
            const unsigned char c = Peek();
            if (c == static_cast<unsigned char>(mark)) {
                if (quote.doubledQuote && Peek(1) == c) {
                    out_.push_back(mark);
                    ++javaBytes_;
                    at_ += 2;
                    continue;
                }
                ++at_;
                return true;
            }
            if (c == '\n' || c == '\r') {
                return false;  // only Java's \u000a puts one here, and it ends the line
            }
            if (c == '\\' && quote.backslash) {
                if (!Escape(quote)) {
                    return false;
                }
                continue;
            }
            if (Interpolates(quote.interpolation)) {
                return false;
            }
            const std::size_t length =
                rules_.codePoints ? CharacterLength(text_, at_, encoding_) : 1;
            const std::string_view character = text_.substr(at_, length);
            if (std::ranges::any_of(rules_.endsLiteral,
                                    [&](const EncodedChar& e) { return Is(e, character); })) {
                return false;
            }
            RawCharacter(character);
        }
    }

    void RawCharacter(std::string_view character) {
        out_.append(character);
        javaBytes_ += JavaConstantBytes(character, encoding_);
        at_ += character.size();
    }

    bool Is(const EncodedChar& e, std::string_view character) const {
        const std::string_view in = encoding_ == LineEncoding::Gb18030       ? e.gb18030
                                    : encoding_ == LineEncoding::Windows1252 ? e.windows1252
                                                                             : e.utf8;
        return !in.empty() && character == in;
    }

    bool Interpolates(Interpolation interpolation) const {
        const unsigned char c = Peek();
        const unsigned char next = Peek(1);
        switch (interpolation) {
            case Interpolation::None:
                return false;
            case Interpolation::Template:
                return c == '$' && next == '{';
            case Interpolation::Php:
                // Variable names may hold any byte above 0x7f.
                return (c == '$' &&
                        (std::isalpha(next) || next == '_' || next == '{' || next >= 0x80)) ||
                       (c == '{' && next == '$');
            case Interpolation::Perl:
                // Nearly everything after a "$" is some variable; "@" starts an array's name
                // ("'" is the old package separator).
                return c == '$' || (c == '@' && (std::isalnum(next) || next == '_' || next == '{' ||
                                                 next == '$' || next == ':' || next == '\'' ||
                                                 next == '+' || next == '-'));
        }
        return false;
    }

    // A code point from an escape: a character in the languages that read characters, a byte
    // in the others.
    bool Named(std::uint32_t code) {
        if (rules_.codePoints) {
            return Character(code);
        }
        if (code > 0xFF) {
            return false;
        }
        out_.push_back(static_cast<char>(code));
        return true;
    }

    bool ReadHex(std::size_t minDigits, std::size_t maxDigits, std::uint32_t& value) {
        value = 0;
        std::size_t digits = 0;
        while (digits < maxDigits && HexValue(Peek()) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
            ++at_;
            ++digits;
        }
        return digits >= minDigits;
    }

    // {H...}: up to U+10FFFF; Perl takes \x{} for a zero byte.
    bool ReadBraced(std::uint32_t& value, bool emptyIsZero = false) {
        std::size_t digits = 0;
        value = 0;
        while (HexValue(Peek()) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
            ++at_;
            if (++digits > 8 || value > 0x10FFFF) {
                return false;
            }
        }
        return Eat("}") && (digits > 0 || emptyIsZero);
    }

    bool Escape(const QuoteRules& quote) {
        const std::size_t backslash = at_;
        ++at_;
        if (AtEnd()) {
            return false;  // continues on the next line
        }
        const char e = static_cast<char>(Peek());
        for (std::size_t i = 0; i + 1 < quote.simpleEscapes.size(); i += 2) {
            if (quote.simpleEscapes[i] == e) {
                out_.push_back(quote.simpleEscapes[i + 1]);
                ++javaBytes_;
                ++at_;
                return true;
            }
        }
        if (quote.refusedEscapes.find(e) != std::string_view::npos) {
            return false;
        }
        if (e == 'x' && quote.hex != HexEscape::None) {
            ++at_;
            std::uint32_t value = 0;
            switch (quote.hex) {
                case HexEscape::TwoDigits:
                    return ReadHex(2, 2, value) && Named(value);
                case HexEscape::UpToTwo:
                    if (!ReadHex(1, 2, value)) {
                        at_ = backslash + 1;
                        return Unknown(quote);
                    }
                    return Named(value);
                case HexEscape::UpToTwoOrBraced:
                    if (Eat("{")) {
                        return ReadBraced(value, true) && Named(value);
                    }
                    ReadHex(0, 2, value);
                    return Named(value);
                case HexEscape::None:
                    break;
            }
        }
        if (e == 'u' && (quote.unicodeFour || quote.unicodeBraced)) {
            ++at_;
            std::uint32_t value = 0;
            if (quote.unicodeBraced && Eat("{")) {
                return ReadBraced(value) && !IsSurrogate(value) && Unicode(value);
            }
            if (!quote.unicodeFour) {
                at_ = backslash + 1;
                return Unknown(quote);
            }
            if (!ReadHex(4, 4, value)) {
                return false;
            }
            if (value >= 0xD800 && value <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!Eat("\\u") || !ReadHex(4, 4, low) || low < 0xDC00 || low > 0xDFFF) {
                    return false;  // a lone surrogate has no encoding
                }
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            } else if (IsSurrogate(value)) {
                return false;
            }
            return Unicode(value);
        }
        if (InRange(static_cast<unsigned char>(e), '0', '7') && quote.octal != OctalEscape::None) {
            const std::size_t most = quote.octal == OctalEscape::Greedy || e <= '3' ? 3 : 2;
            std::uint32_t value = 0;
            for (std::size_t digits = 0; digits < most && InRange(Peek(), '0', '7'); ++digits) {
                value = value * 8 + (Peek() - '0');
                ++at_;
            }
            return Named(value);
        }
        return Unknown(quote);
    }

    // \u names a character; a language of bytes writes it in UTF-8 whatever its source is.
    bool Unicode(std::uint32_t code) {
        if (rules_.codePoints) {
            return Character(code);
        }
        return AppendUtf8(code, out_);
    }

    // The backslash is at at_ - 1.
    bool Unknown(const QuoteRules& quote) {
        const std::size_t length = rules_.codePoints ? CharacterLength(text_, at_, encoding_) : 1;
        const std::string_view character = text_.substr(at_, length);
        switch (quote.unknown) {
            case UnknownEscape::Refused:
                return false;
            case UnknownEscape::Kept:
                out_.push_back('\\');
                ++javaBytes_;
                // The character after it is read again on its own: it may be a quote.
                return true;
            case UnknownEscape::Dropped:
                if (std::ranges::any_of(rules_.lineContinuations,
                                        [&](const EncodedChar& e) { return Is(e, character); })) {
                    at_ += length;
                    return true;
                }
                RawCharacter(character);
                return true;
        }
        return false;
    }

    const LiteralRules& rules_;
    LineEncoding encoding_;
    CharacterWriter write_;
    std::string_view text_;
    std::string& out_;
    std::size_t at_ = 0;
    std::size_t javaBytes_ = 0;
};

// Java's first step, after the container has turned "%\>" into "%>": every \uHHHH (with any
// number of u) whose backslash follows an even number of backslashes becomes its character.
// Java reads characters, so a GB18030 character's second byte is no backslash.
bool JavaUnicodeEscapes(std::string_view line, LineEncoding encoding, CharacterWriter write,
                        std::string& java) {
    java.clear();
    std::size_t backslashes = 0;
    for (std::size_t at = 0; at < line.size();) {
        if (line.substr(at).starts_with("%\\>")) {
            java.append("%>");
            at += 3;
            backslashes = 0;
            continue;
        }
        if (line[at] != '\\' || backslashes % 2 == 1 || ByteAt(line, at + 1) != 'u') {
            backslashes = line[at] == '\\' ? backslashes + 1 : 0;
            const std::size_t length = CharacterLength(line, at, encoding);
            java.append(line.substr(at, length));
            at += length;
            continue;
        }
        auto unit = [&](std::size_t& from, std::uint32_t& value) {
            ++from;
            while (ByteAt(line, from) == 'u') {
                ++from;
            }
            value = 0;
            for (int i = 0; i < 4; ++i, ++from) {
                const int digit = HexValue(ByteAt(line, from));
                if (digit < 0) {
                    return false;
                }
                value = value * 16 + static_cast<std::uint32_t>(digit);
            }
            return true;
        };
        std::uint32_t code = 0;
        if (!unit(at, code)) {
            return false;  // javac: illegal unicode escape
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (ByteAt(line, at) != '\\' || ByteAt(line, at + 1) != 'u' || !unit(at, low) ||
                low < 0xDC00 || low > 0xDFFF) {
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (IsSurrogate(code)) {
            return false;
        }
        if (!write(code, java)) {
            return false;
        }
        backslashes = 0;
    }
    return true;
}

template <class Visit>
void ForEachForm(Visit&& visit) {
    for (const ScriptForm& form : ScriptForms()) {
        visit(form);
    }
}

constexpr std::string_view kCharactersOutsideTheTable[][2] = {
    {"\u0085", "\x81\x30\x81\x35"}, {"\u201c", "\xa1\xb0"},         {"\u201d", "\xa1\xb1"},
    {"\u2028", "\x81\x36\xa6\x35"}, {"\u2029", "\x81\x36\xa6\x36"}, {"\uff02", "\xa3\xa2"},
};

}  // namespace

bool AppendUtf8(char32_t code, std::string& out) {
    if (code > 0x10FFFF || IsSurrogate(code)) {
        return false;
    }
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
}

bool AppendGb18030(char32_t code, std::string& out) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    if (code >= 0x10000 && code <= 0x10FFFF) {
        // Four bytes counted on from 90 30 81 30.
        std::uint32_t n = code - 0x10000;
        const char bytes[4] = {
            static_cast<char>(0x90 + n / 12600), static_cast<char>(0x30 + n / 1260 % 10),
            static_cast<char>(0x81 + n / 10 % 126), static_cast<char>(0x30 + n % 10)};
        out.append(bytes, 4);
        return true;
    }
    std::string utf8;
    AppendUtf8(code, utf8);
    for (const auto& pair : kCharactersOutsideTheTable) {
        if (pair[0] == utf8) {
            out.append(pair[1]);
            return true;
        }
    }
    return false;
}

bool AppendWindows1252(char32_t code, std::string& out) {
    // What the bytes 0x80 to 0x9f stand for.
    constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        out.push_back(static_cast<char>(code));
        return true;
    }
    for (std::size_t i = 0; i < std::size(kHigh); ++i) {
        if (kHigh[i] == code) {
            out.push_back(static_cast<char>(0x80 + i));
            return true;
        }
    }
    return false;
}

ScriptReverser::ScriptReverser(const ScriptForm* form, LineEncoding encoding,
                               CharacterWriter writeCharacter)
    : form_(form),
      rules_(form != nullptr ? &LiteralRulesFor(*form) : nullptr),
      encoding_(encoding),
      writeCharacter_(writeCharacter != nullptr               ? writeCharacter
                      : encoding == LineEncoding::Gb18030     ? AppendGb18030
                      : encoding == LineEncoding::Windows1252 ? AppendWindows1252
                                                              : AppendUtf8) {}

bool ScriptReverser::Refuse(std::string_view line) {
    error_.line = lineNumber_;
    line = Trimmed(line);
    std::size_t end = 0;
    while (end < line.size()) {
        const std::size_t length = CharacterLength(line, end, encoding_);
        if (end + length > kExcerptBytes) {
            break;
        }
        end += length;
    }
    error_.excerpt = std::string(line.substr(0, end));
    error_.cut = end < line.size();
    return false;
}

// Opening and closing lines, and the markup around a script.
bool ScriptReverser::SkipsWholeLine(std::string_view trimmed) const {
    auto skips = [&](const ScriptForm& form) {
        const LiteralRules& rules = LiteralRulesFor(form);
        if (IsFrameLine(form, trimmed) ||
            (!rules.blockOpen.empty() &&
             (trimmed == rules.blockOpen || trimmed == rules.blockClose))) {
            return true;
        }
        // <%@ page ... %> and <%@ Language=VBScript %>
        if (!rules.blockOpen.empty() && trimmed.starts_with(rules.blockOpen) &&
            trimmed.substr(rules.blockOpen.size()).starts_with("@") &&
            trimmed.ends_with(rules.blockClose)) {
            return true;
        }
        return rules.scriptElement &&
               (SameIgnoringCase(trimmed, "</script>") ||
                (StartsWith(trimmed, "<script", true) && trimmed.ends_with('>') &&
                 (IsBlank(ByteAt(trimmed, 7)) || ByteAt(trimmed, 7) == '>') &&
                 trimmed.find("</") == std::string_view::npos));
    };
    if (form_ != nullptr) {
        return skips(*form_);
    }
    bool any = false;
    ForEachForm([&](const ScriptForm& form) { any = any || skips(form); });
    return any;
}

// The form of a script not named by the caller: from an opening line that only one form has,
// or from the first print statement.
bool ScriptReverser::Recognise(std::string_view trimmed) {
    const ScriptForm* found = nullptr;
    ForEachForm([&](const ScriptForm& form) {
        const LiteralRules& rules = LiteralRulesFor(form);
        if (found != nullptr) {
            return;
        }
        if ((!rules.blockOpen.empty() && rules.blockOpen != "<%" &&
             StartsWith(trimmed, rules.blockOpen, true)) ||
            (rules.scriptElement && StartsWith(trimmed, "<script", true))) {
            found = &form;
            return;
        }
        std::string_view statement = trimmed;
        if (!rules.blockOpen.empty() && statement.starts_with(rules.blockOpen)) {
            statement = Trimmed(statement.substr(rules.blockOpen.size()));
        }
        if (std::ranges::any_of(rules.ignoredStatements, [&](std::string_view ignored) {
                return statement.starts_with(ignored);
            })) {
            found = &form;
            return;
        }
        for (const Printer& printer : rules.printers) {
            if (printer.recognition == Recognition::Never ||
                !StartsWith(statement, printer.name, rules.printersIgnoreCase) ||
                IsNameChar(ByteAt(statement, printer.name.size()))) {
                continue;
            }
            const bool parenthesis =
                Trimmed(statement.substr(printer.name.size())).starts_with('(');
            if ((printer.recognition == Recognition::WithParenthesis && !parenthesis) ||
                (printer.recognition == Recognition::WithoutParenthesis && parenthesis)) {
                continue;
            }
            found = &form;
            return;
        }
    });
    if (found == nullptr) {
        return false;
    }
    form_ = found;
    rules_ = &LiteralRulesFor(*found);
    return true;
}

bool ScriptReverser::Line(std::string_view line, std::string& out) {
    ++lineNumber_;
    std::string_view trimmed = Trimmed(line);
    if (form_ == nullptr && inBlockComment_) {
        const std::size_t end = trimmed.find("*/");
        if (end == std::string_view::npos) {
            return true;
        }
        inBlockComment_ = false;
        return Trimmed(trimmed.substr(end + 2)).empty() || Refuse(line);
    }
    if (!inBlockComment_) {
        if (trimmed.empty()) {
            return true;
        }
        if (form_ == nullptr) {
            if (SkipsWholeLine(trimmed)) {
                // <?php and <script name their form; <% does not.
                Recognise(trimmed);
                return true;
            }
            // A comment before the first statement, in any of the forms' ways.
            bool comment = false;
            ForEachForm([&](const ScriptForm& form) {
                for (std::string_view marker : LiteralRulesFor(form).lineComments) {
                    comment = comment || (!std::isalpha(static_cast<unsigned char>(marker[0])) &&
                                          trimmed.starts_with(marker));
                }
            });
            if (comment) {
                return true;
            }
            if (trimmed.starts_with("/*")) {
                const std::size_t end = trimmed.find("*/", 2);
                if (end == std::string_view::npos) {
                    inBlockComment_ = true;
                    commentLine_ = lineNumber_;
                    commentStart_ = std::string(trimmed);
                    return true;
                }
                trimmed = Trimmed(trimmed.substr(end + 2));
                if (trimmed.empty()) {
                    return true;
                }
            }
            if (!Recognise(trimmed)) {
                return Refuse(line);
            }
        } else if (SkipsWholeLine(trimmed)) {
            return true;
        }
    }

    // A statement may share its line with the block's markers: <% Response.Write "x" %>.
    std::string_view body = trimmed;
    bool closedBlock = false;
    if (!inBlockComment_ && !rules_->blockOpen.empty()) {
        if (StartsWith(body, rules_->blockOpen, true) &&
            (body.size() == rules_->blockOpen.size() ||
             IsBlank(ByteAt(body, rules_->blockOpen.size())))) {
            body.remove_prefix(rules_->blockOpen.size());
        }
        if (body.ends_with(rules_->blockClose)) {
            body.remove_suffix(rules_->blockClose.size());
            closedBlock = true;
        }
    }
    for (std::string_view outside : rules_->outsideLiterals) {
        if (HoldsIgnoringCase(body, outside)) {
            return Refuse(line);
        }
    }
    std::string java;
    if (rules_->javaSource) {
        if (!JavaUnicodeEscapes(body, encoding_, writeCharacter_, java)) {
            return Refuse(line);
        }
        body = java;
    }
    const bool wasInComment = inBlockComment_;
    LineReader reader(*rules_, encoding_, writeCharacter_, body, out);
    if (!reader.Read(inBlockComment_, closedBlock)) {
        return Refuse(line);
    }
    if (inBlockComment_ && !wasInComment) {
        commentLine_ = lineNumber_;
        commentStart_ = std::string(trimmed);
    }
    return true;
}

bool ScriptReverser::Finish() {
    if (!inBlockComment_) {
        return true;
    }
    lineNumber_ = commentLine_;
    return Refuse(commentStart_);
}

ReversedText ReverseText(std::string_view script, const ScriptForm* form, LineEncoding encoding,
                         CharacterWriter writeCharacter) {
    ScriptReverser reverser(form, encoding, writeCharacter);
    ReversedText result;
    bool failed = false;
    ForEachLine(script, [&](std::string_view line) {
        failed = failed || !reverser.Line(line, result.text);
    });
    if (failed || !reverser.Finish()) {
        result.text.clear();
        result.error = reverser.Error();
    }
    result.form = reverser.Form();
    return result;
}

}  // namespace tarnwick

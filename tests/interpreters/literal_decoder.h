#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/script_forms.h"

// Reads an exact-mode statement back the way its target language would: the text it writes
// when it runs, or nothing when it would not read back as written (an unknown escape, a raw
// interpolation or quote character, a line end inside a literal, or text that ends the
// surrounding script element or server block). Shared by the interpreter tests, for the forms
// that have no interpreter here, and by the fuzz harness, for all forms.
namespace tarnwick::decoding {

struct Cursor {
    std::string_view text;
    std::size_t at = 0;

    bool AtEnd() const { return at == text.size(); }
    unsigned char Peek(std::size_t ahead = 0) const {
        return at + ahead < text.size() ? static_cast<unsigned char>(text[at + ahead]) : 0;
    }
    bool Eat(std::string_view piece) {
        if (!text.substr(at).starts_with(piece)) {
            return false;
        }
        at += piece.size();
        return true;
    }
};

inline bool Between(unsigned char b, unsigned char low, unsigned char high) {
    return b >= low && b <= high;
}

// Whole characters as a reader of the encoding sees them; malformed bytes one at a time.
inline std::size_t CharSize(const Cursor& c, LineEncoding encoding) {
    const unsigned char lead = c.Peek();
    if (encoding == LineEncoding::Utf8) {
        std::size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        std::size_t n = 1;
        while (n < want && (c.Peek(n) & 0xC0) == 0x80) {
            ++n;
        }
        return n;
    }
    if (!Between(lead, 0x81, 0xFE)) {
        return 1;
    }
    if (Between(c.Peek(1), 0x40, 0x7E) || Between(c.Peek(1), 0x80, 0xFE)) {
        return 2;
    }
    if (Between(c.Peek(1), 0x30, 0x39) && Between(c.Peek(2), 0x81, 0xFE) &&
        Between(c.Peek(3), 0x30, 0x39)) {
        return 4;
    }
    return 1;
}

// The few characters that the forms write as codes, in either encoding.
inline std::optional<std::string> Encode(std::uint32_t code, LineEncoding encoding) {
    if (encoding == LineEncoding::Gb18030) {
        switch (code) {
            case 0x85:
                return std::string("\x81\x30\x81\x35");
            case 0x2028:
                return std::string("\x81\x36\xa6\x35");
            case 0x2029:
                return std::string("\x81\x36\xa6\x36");
            case 0x201C:
                return std::string("\xa1\xb0");
            case 0x201D:
                return std::string("\xa1\xb1");
            case 0xFF02:
                return std::string("\xa3\xa2");
            default:
                return std::nullopt;
        }
    }
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        return std::nullopt;
    }
    return out;
}

inline std::optional<std::uint32_t> Hex(Cursor& c, std::size_t digits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const unsigned char d = c.Peek();
        const int v = Between(d, '0', '9')   ? d - '0'
                      : Between(d, 'a', 'f') ? d - 'a' + 10
                      : Between(d, 'A', 'F') ? d - 'A' + 10
                                             : -1;
        if (v < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(v);
        ++c.at;
    }
    return value;
}

// A double-quoted literal of a language with backslash escapes, cursor past the opening quote.
struct BackslashLanguage {
    std::string_view simpleEscapes;  // characters that stand for themselves after a backslash
    std::string_view forbidden;      // raw characters that the language would interpret
    bool bytes;                      // reads its source as bytes rather than characters
    bool hexBytes;                   // \xHH
    bool unicode;                    // \uHHHH
    bool newline;                    // \n
};

inline std::optional<std::string> ReadBackslashLiteral(Cursor& c, const BackslashLanguage& lang,
                                                       LineEncoding encoding) {
    std::string out;
    while (!c.AtEnd()) {
        const unsigned char b = c.Peek();
        if (b == '"') {
            ++c.at;
            return out;
        }
        if (b == '\n' || b == '\r' ||
            lang.forbidden.find(static_cast<char>(b)) != std::string_view::npos) {
            return std::nullopt;
        }
        if (b != '\\') {
            const std::size_t n = lang.bytes ? 1 : CharSize(c, encoding);
            const std::string_view ch = c.text.substr(c.at, n);
            // JavaScript engines before 2019 end a line at U+2028 and U+2029.
            if (lang.unicode &&
                (ch == Encode(0x2028, encoding) || ch == Encode(0x2029, encoding))) {
                return std::nullopt;
            }
            out += ch;
            c.at += n;
            continue;
        }
        ++c.at;
        const unsigned char e = c.Peek();
        ++c.at;
        if (e != 0 && lang.simpleEscapes.find(static_cast<char>(e)) != std::string_view::npos) {
            out += static_cast<char>(e);
        } else if (lang.newline && e == 'n') {
            out += '\n';
        } else if (lang.hexBytes && e == 'x') {
            const auto v = Hex(c, 2);
            if (!v) {
                return std::nullopt;
            }
            out += static_cast<char>(*v);
        } else if (lang.unicode && e == 'u') {
            const auto v = Hex(c, 4);
            const auto ch = v ? Encode(*v, encoding) : std::nullopt;
            if (!ch) {
                return std::nullopt;
            }
            out += *ch;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// A VB literal, cursor past the opening quote: "" is a quote; nothing else is special, but
// VB.NET also ends a literal at the curly and full-width quotes and at NEL, U+2028, U+2029.
inline std::optional<std::string> ReadVbLiteral(Cursor& c, bool dotNet, LineEncoding encoding) {
    std::string out;
    while (!c.AtEnd()) {
        if (c.Eat("\"\"")) {
            out += '"';
            continue;
        }
        if (c.Eat("\"")) {
            return out;
        }
        if (c.Peek() == '\n' || c.Peek() == '\r') {
            return std::nullopt;
        }
        const std::size_t n = CharSize(c, encoding);
        const std::string_view ch = c.text.substr(c.at, n);
        if (dotNet) {
            for (std::uint32_t code : {0x201Cu, 0x201Du, 0xFF02u, 0x85u, 0x2028u, 0x2029u}) {
                if (ch == Encode(code, encoding)) {
                    return std::nullopt;
                }
            }
        }
        out += ch;
        c.at += n;
    }
    return std::nullopt;
}

// Item (" & " item)* up to the tail; an item is a literal or, in VB.NET, ChrW(&Hcode).
inline std::optional<std::string> ReadVbExpression(Cursor& c, bool dotNet, std::string_view tail,
                                                   LineEncoding encoding) {
    std::string out;
    while (true) {
        if (c.Eat("\"")) {
            const auto literal = ReadVbLiteral(c, dotNet, encoding);
            if (!literal) {
                return std::nullopt;
            }
            out += *literal;
        } else if (dotNet && c.Eat("ChrW(&H")) {
            const std::size_t start = c.at;
            while (Between(c.Peek(), '0', '9') || Between(c.Peek(), 'A', 'F')) {
                ++c.at;
            }
            Cursor digits{c.text.substr(start, c.at - start)};
            const auto code = digits.text.empty() || digits.text.size() > 4
                                  ? std::nullopt
                                  : Hex(digits, digits.text.size());
            const auto ch = code ? Encode(*code, encoding) : std::nullopt;
            if (!ch || !c.Eat(")")) {
                return std::nullopt;
            }
            out += *ch;
        } else {
            return std::nullopt;
        }
        if (c.Eat(tail)) {
            return c.AtEnd() ? std::optional(out + "\r\n") : std::nullopt;
        }
        if (!c.Eat(" & ")) {
            return std::nullopt;
        }
    }
}

inline bool Holds(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

inline std::optional<std::string> DecodeStatement(int kind, std::string_view statement,
                                                  LineEncoding encoding = LineEncoding::Utf8) {
    Cursor c{statement};
    switch (kind) {
        case 2:  // Asp: the server ends the block at %> and expands <!-- includes anywhere
        case 6: {
            const bool dotNet = kind == 6;
            if (Holds(statement, "%>") || Holds(statement, "<!--") ||
                !c.Eat(dotNet ? "Response.Write (" : "Response.Write ")) {
                return std::nullopt;
            }
            return ReadVbExpression(c, dotNet, dotNet ? " & vbCrLf)" : " & vbCrLf", encoding);
        }
        case 3:
        case 5: {
            const bool perl = kind == 5;
            const BackslashLanguage lang{
                perl ? "\\\"$@" : "\\\"$", perl ? "$@" : "$", true, true, false, true};
            if (!c.Eat(perl ? "print \"" : "echo \"")) {
                return std::nullopt;
            }
            const auto text = ReadBackslashLiteral(c, lang, encoding);
            if (!text || !c.Eat(";") || !c.AtEnd()) {
                return std::nullopt;
            }
            return text;
        }
        case 4: {
            // The container ends the scriptlet at %> and turns %\> into %> before Java reads it.
            if (Holds(statement, "%>")) {
                return std::nullopt;
            }
            std::string java;
            for (std::size_t i = 0; i < statement.size();) {
                if (statement.substr(i).starts_with("%\\>")) {
                    java += "%>";
                    i += 3;
                } else {
                    java += statement[i++];
                }
            }
            Cursor j{java};
            const BackslashLanguage lang{"\\\"", "", false, false, false, false};
            std::string out;
            while (!j.AtEnd()) {
                const bool last = j.Eat("out.println(\"");
                if (!last && !j.Eat("out.print(\"")) {
                    return std::nullopt;
                }
                const auto piece = ReadBackslashLiteral(j, lang, encoding);
                // A Java string constant holds at most 65,535 bytes of modified UTF-8.
                if (!piece || piece->size() * 2 > 65535 || !j.Eat(");")) {
                    return std::nullopt;
                }
                out += *piece;
                if (last) {
                    return j.AtEnd() ? std::optional(out + "\n") : std::nullopt;
                }
            }
            return std::nullopt;
        }
        default: {
            // In an HTML page "</" could close the script element and "<!--" changes how the
            // element ends.
            const BackslashLanguage lang{"\\\"/!", "", false, false, true, false};
            if (Holds(statement, "</") || Holds(statement, "<!--") ||
                !c.Eat("document.writeln(\"")) {
                return std::nullopt;
            }
            const auto text = ReadBackslashLiteral(c, lang, encoding);
            if (!text || !c.Eat(");") || !c.AtEnd()) {
                return std::nullopt;
            }
            return *text + "\n";
        }
    }
}

}  // namespace tarnwick::decoding

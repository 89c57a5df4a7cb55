#include "conversion/reverse/perl_use_arguments.h"

#include <algorithm>

#include "conversion/ascii.h"
#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {
namespace {

// The newest perl whose version bundle the reverse is checked against: a later one needs a
// newer perl, or turns on what is not read here.
constexpr unsigned kNewestKnownMinor = 36;
// A minor version that no perl has: "use 5.12" asks for 5.120.0.
constexpr unsigned kNoSuchMinor = 100;

// Up to three digits from `digits` at `from`, as a version part: missing digits are zeros.
unsigned ThreeDigits(std::string_view digits, std::size_t from) {
    unsigned value = 0;
    for (std::size_t i = from; i < from + 3; ++i) {
        value = value * 10 + (i < digits.size() ? static_cast<unsigned>(digits[i] - '0') : 0);
    }
    return value;
}

}  // namespace

PerlVersion ReadPerlVersion(std::string_view arguments) {
    const bool vString =
        arguments.size() > 1 && arguments[0] == 'v' && ascii::IsDigit(arguments[1]);
    if (!vString && (arguments.empty() || !ascii::IsDigit(arguments[0]))) {
        return {};
    }
    std::size_t end = vString ? 1 : 0;
    while (end < arguments.size() &&
           (ascii::IsDigit(arguments[end]) || arguments[end] == '.' || arguments[end] == '_')) {
        ++end;
    }
    const std::string_view version = arguments.substr(vString ? 1 : 0, end - (vString ? 1 : 0));
    const PerlVersion unread{PerlVersion::Read::Unread};
    if (arguments.find_first_not_of(" \t\r\n\f", end) != kNone || version.find('_') != kNone ||
        version.ends_with('.') || version.find("..") != kNone) {
        return unread;
    }
    const auto number = [](std::string_view digits) {
        unsigned value = 0;
        for (const char c : digits) {
            value = value * 10 + static_cast<unsigned>(c - '0');
            if (value > 100000) {
                return value;
            }
        }
        return value;
    };
    PerlVersion read{PerlVersion::Read::Version};
    const std::size_t firstDot = version.find('.');
    if (vString || version.find('.', firstDot == kNone ? kNone : firstDot + 1) != kNone) {
        std::size_t at = 0;
        unsigned* parts[] = {&read.major, &read.minor, &read.patch};
        for (unsigned* part : parts) {
            if (at > version.size()) {
                break;
            }
            const std::size_t dot = std::min(version.find('.', at), version.size());
            *part = number(version.substr(at, dot - at));
            at = dot + 1;
        }
        return at <= version.size() ? unread : read;  // more than three parts
    }
    read.major = number(version.substr(0, firstDot));
    if (firstDot != kNone) {
        const std::string_view fraction = version.substr(firstDot + 1);
        if (fraction.size() > 6) {
            return unread;
        }
        read.minor = ThreeDigits(fraction, 0);
        read.patch = ThreeDigits(fraction, 3);
    }
    return read;
}

bool NamesFatalWarnings(std::string_view list) {
    constexpr std::string_view kFatal = "FATAL";
    for (std::size_t at = list.find(kFatal); at != kNone; at = list.find(kFatal, at + 1)) {
        const bool wordStarts =
            at == 0 || !ascii::IsNameChar(static_cast<unsigned char>(list[at - 1]));
        const std::size_t after = at + kFatal.size();
        if (wordStarts &&
            (after == list.size() || !ascii::IsNameChar(static_cast<unsigned char>(list[after])))) {
            return true;
        }
    }
    return false;
}

std::size_t FirstWarnedEscape(std::string_view text, std::size_t from) {
    const auto byte = [&](std::size_t at) {
        return at < text.size() ? static_cast<unsigned char>(text[at]) : 0;
    };
    const auto octal = [](unsigned char c) { return c >= '0' && c <= '7'; };
    // Escapes that stand for a character or change case, which perl reads without a word.
    constexpr std::string_view kQuiet = "tnrfbaeluLUQ_";
    for (std::size_t at = text.find('\\', from); at != kNone; at = text.find('\\', at)) {
        const unsigned char e = byte(at + 1);
        std::size_t next = at + 2;
        bool warns = false;
        if (e == 'x' && byte(next) == '{') {
            const std::size_t close = text.find('}', next);
            const std::string_view digits =
                text.substr(next + 1, close == kNone ? kNone : close - next - 1);
            std::size_t significant = digits.find_first_not_of('0');
            significant = significant == kNone ? digits.size() : significant;
            warns = close == kNone ||
                    std::ranges::any_of(digits, [](char c) { return HexValue(c) < 0; }) ||
                    digits.size() - significant > 2;
            next = close == kNone ? text.size() : close + 1;
        } else if (e == 'x') {
            while (next < at + 4 && HexValue(byte(next)) >= 0) {
                ++next;
            }
            warns = next < at + 4 && byte(next) != '"';  // the literal's end stops it quietly
        } else if (octal(e)) {
            unsigned value = 0;
            for (next = at + 1; next < at + 4 && octal(byte(next)); ++next) {
                value = value * 8 + (byte(next) - '0');
            }
            warns = value > 0377 || (next < at + 4 && (byte(next) == '8' || byte(next) == '9'));
        } else if (e == 'c') {
            next = at + 3;  // a control character; "\c" with what perl refuses is an error
        } else if (e == 'o' && byte(next) == '{') {
            const std::size_t close = text.find('}', next);
            const std::string_view digits =
                text.substr(next + 1, close == kNone ? kNone : close - next - 1);
            unsigned value = 0;
            for (const char c : digits) {
                value = octal(static_cast<unsigned char>(c)) && value <= 0377
                            ? value * 8 + static_cast<unsigned>(c - '0')
                            : 0400;
            }
            warns = close == kNone || digits.empty() || value > 0377;
            next = close == kNone ? text.size() : close + 1;
        } else {
            warns = (IsAlpha(e) || IsDigit(e)) && kQuiet.find(static_cast<char>(e)) == kNone;
        }
        if (warns) {
            return at;
        }
        at = std::min(next, text.size());
    }
    return kNone;
}

void Reverser::UseVersion(std::string_view arguments, std::size_t start, bool use) {
    const PerlVersion version = ReadPerlVersion(arguments);
    if (version.read == PerlVersion::Read::NoVersion) {
        return;
    }
    if (version.read == PerlVersion::Read::Unread || !use) {
        Refuse(start, RefusalKind::NotModelled);  // no VERSION stops every perl from its own on
    }
    if (version.major > 5 || version.minor >= kNoSuchMinor) {
        Refuse(start, RefusalKind::WouldNotRun);  // perl asks for one that does not exist
    }
    if (version.minor > kNewestKnownMinor) {
        Refuse(start, RefusalKind::NotModelled);
    }
    if (version.AtLeast(5, 11)) {
        // As use strict does, unless a use or no strict of its own says otherwise, before or
        // after.
        mustDeclare_ = mustDeclare_ || !strictVarsExplicit_;
        strictByVersion_ = true;
    } else if (strictByVersion_) {
        // Going back below 5.11 takes strict away again in 5.36, and is an error from 5.40.
        Refuse(start, RefusalKind::NotModelled);
    }
}

}  // namespace tarnwick::reverse

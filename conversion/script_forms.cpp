#include "conversion/script_forms.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tarnwick {
namespace {

constexpr std::array<std::string_view, 2> kScriptOpening{"<script language=\"JavaScript\">", "<!--"};
constexpr std::array<std::string_view, 2> kScriptClosing{"//-->", "</script>"};
constexpr std::array<std::string_view, 1> kAspOpening{"<%"};
constexpr std::array<std::string_view, 1> kAspClosing{"%>"};
constexpr std::array<std::string_view, 1> kPhpOpening{"<?php"};
constexpr std::array<std::string_view, 1> kPhpClosing{"?>"};

constexpr std::array<Escape, 1> kBackslashQuote{{{"\"", "\\\""}}};
constexpr std::array<Escape, 1> kDoubledQuote{{{"\"", "\"\""}}};

const std::array<ScriptForm, kFormCount> kForms{{
    {"JavaScript", kScriptOpening, kScriptClosing,
     {"document.writeln(\"", kBackslashQuote, "\");"}, {}},
    {"Asp", kAspOpening, kAspClosing, {"Response.Write \"", kDoubledQuote, "\""}, {}},
    {"Php", kPhpOpening, kPhpClosing, {"echo \"", kBackslashQuote, "\\n\";"}, {}},
    {"Jsp", kAspOpening, kAspClosing, {"out.println(\"", kBackslashQuote, "\");"}, {}},
    {"Perl", {}, {}, {"print \"", kBackslashQuote, "\\n\";"}, {}},
    {"vb.net", kAspOpening, kAspClosing, {"Response.Write (\"", kDoubledQuote, "\");"}, {}},
}};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}  // namespace

const ScriptForm& FormForKind(int scriptKind) {
    const bool own = scriptKind >= 2 && scriptKind <= kFormCount;
    return kForms[own ? scriptKind - 1 : 0];
}

int KindForName(std::string_view name) {
    if (EqualsIgnoringCase(name, "vbnet")) {
        return 6;
    }
    for (int kind = 1; kind <= kFormCount; ++kind) {
        if (EqualsIgnoringCase(name, kForms[kind - 1].name)) {
            return kind;
        }
    }
    return 0;
}

}  // namespace tarnwick

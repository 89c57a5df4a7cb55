#include "conversion/script_recognition.h"

#include <algorithm>

#include "conversion/ascii.h"
#include "conversion/codec.h"

namespace tarnwick {
namespace {

constexpr std::size_t kLookBytes = std::size_t{1} << 20;

bool Holds(std::string_view text, std::string_view piece) {
    return text.find(piece) != std::string_view::npos;
}

// Past blanks, line ends and the comments every form shares.
std::string_view FirstStatement(std::string_view text) {
    for (;;) {
        while (!text.empty() && (ascii::IsBlank(static_cast<unsigned char>(text.front())) ||
                                 text.front() == '\r' || text.front() == '\n')) {
            text.remove_prefix(1);
        }
        if (text.starts_with("//") || text.starts_with("#")) {
            const std::size_t end = text.find_first_of("\r\n");
            text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        } else if (text.starts_with("/*")) {
            const std::size_t end = text.find("*/", 2);
            text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        } else {
            return text;
        }
    }
}

// Classic Asp takes Response.Write with and without parentheses; VB.NET only with them.
const ScriptForm* AspOrVbNet(std::string_view text) {
    if (ascii::FindIgnoringCase(text, "<%@ Page") != std::string_view::npos) {
        return FormNamed("vbnet");
    }
    // Classic Asp's directive names no directive, only attributes.
    if (const std::size_t directive = text.find("<%@"); directive != std::string_view::npos) {
        std::size_t at = directive + 3;
        while (at < text.size() && ascii::IsBlank(static_cast<unsigned char>(text[at]))) {
            ++at;
        }
        for (std::string_view attribute : {"Language", "CodePage", "LCID", "EnableSessionState"}) {
            if (ascii::StartsWith(text.substr(at), attribute, true)) {
                return FormNamed("asp");
            }
        }
    }
    bool any = false;
    for (std::size_t at = ascii::FindIgnoringCase(text, "Response.Write");
         at != std::string_view::npos;
         at = ascii::FindIgnoringCase(text, "Response.Write", at + 1)) {
        std::size_t after = at + std::string_view("Response.Write").size();
        while (after < text.size() && ascii::IsBlank(static_cast<unsigned char>(text[after]))) {
            ++after;
        }
        if (after >= text.size() || text[after] != '(') {
            return FormNamed("asp");
        }
        any = true;
    }
    return FormNamed(any ? "vbnet" : "asp");
}

}  // namespace

const ScriptForm* RecogniseForm(std::string_view whole) {
    // The start tells in practice; the rest is read only when it does not, so that a large
    // script is not read once more only to be recognised.
    if (whole.size() > kLookBytes) {
        if (const ScriptForm* form = RecogniseForm(whole.substr(0, kLookBytes))) {
            return form;
        }
    }
    std::string_view text = whole;
    if (text.starts_with(kUtf8Mark)) {
        text.remove_prefix(kUtf8Mark.size());
    }
    if (text.starts_with("#!")) {
        const std::string_view line = text.substr(0, text.find_first_of("\r\n"));
        for (const auto& [word, form] : {std::pair{"perl", "perl"}, std::pair{"node", "javascript"},
                                         std::pair{"php", "php"}}) {
            if (Holds(line, word)) {
                return FormNamed(form);
            }
        }
    }
    const std::string_view first = FirstStatement(text);
    if (ascii::StartsWith(first, "<script", true) || first.starts_with("document.")) {
        // <script runat="server"> is Asp's code, not the browser's.
        const std::string_view tag = first.substr(0, first.find('>'));
        return FormNamed(
            ascii::FindIgnoringCase(tag, "runat") == std::string_view::npos ? "javascript" : "asp");
    }
    for (std::string_view perl :
         {"print", "use ", "my ", "chomp", "$", "@", "=pod", "=head", "binmode"}) {
        if (first.starts_with(perl) && !first.starts_with("print(") &&
            !(perl == "print" && first.size() > 5 && ascii::IsNameChar(first[5]))) {
            return FormNamed("perl");
        }
    }
    if (first.starts_with("print(")) {
        return FormNamed("perl");
    }
    // The tag that comes first: a template's text may hold the other's.
    std::size_t shortTag = text.find("<?");
    while (shortTag != std::string_view::npos && shortTag + 2 < text.size() &&
           !ascii::IsBlank(static_cast<unsigned char>(text[shortTag + 2])) &&
           text[shortTag + 2] != '\r' && text[shortTag + 2] != '\n') {
        shortTag = text.find("<?", shortTag + 2);
    }
    const std::size_t php =
        std::min({ascii::FindIgnoringCase(text, "<?php"), text.find("<?="), shortTag});
    const std::size_t server = text.find("<%");
    if (php != std::string_view::npos && php < server) {
        return FormNamed("php");
    }
    if (server != std::string_view::npos) {
        for (std::string_view jsp : {"out.print", "out.write", "<%@ page", "<%@page", "<%--",
                                     "<%@ taglib", "<%@ include"}) {
            if (Holds(text, jsp)) {
                return FormNamed("jsp");
            }
        }
        return AspOrVbNet(text);
    }
    if (Holds(text, "document.write")) {
        return FormNamed("javascript");
    }
    return nullptr;
}

}  // namespace tarnwick

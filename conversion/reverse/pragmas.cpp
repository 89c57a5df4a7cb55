#include "conversion/reverse/perl_use_arguments.h"
#include "conversion/reverse/reverser.h"

// Statements that print nothing but may change what is printed: use and no, exit, a bare 1,
// binmode on the output and $|.

namespace tarnwick::reverse {

bool Reverser::Pragma() {
    const std::size_t start = at_;
    const bool use = EatName("use");
    if (use || EatName("no")) {
        const std::size_t end = text_.find(';', at_);
        if (end == kNone || text_.substr(at_, end - at_).find('{') != kNone) {
            Refuse(start);
        }
        SkipSpace();
        const std::string_view module = text_.substr(at_, end - at_);
        const auto names = [&](std::string_view name) {
            return module.starts_with(name) && !IsNameChar(ByteAt(at_ + name.size()));
        };
        // Layers and source encodings change the bytes print writes.
        if (names("open") || names("encoding") || names("bytes") || names("locale")) {
            Refuse(start, RefusalKind::NotModelled);
        }
        if (names("utf8") && use) {
            if (lastNonAscii_ == kNone) {
                // No views here: the fuzz build's clang 14 cannot use them from libstdc++ 12.
                lastNonAscii_ = text_.size();
                while (lastNonAscii_ > 0 && (text_[lastNonAscii_ - 1] & 0x80) == 0) {
                    --lastNonAscii_;
                }
            }
            if (lastNonAscii_ > end) {
                Refuse(start, RefusalKind::NotModelled);  // its characters print as Latin-1
            }
        }
        if (use) {
            UsedModule(module, start);
        }
        UseVersion(module, start, use);
        // From here on, what perl warns about stops the script before it prints.
        if (use && names("warnings") && NamesFatalWarnings(module.substr(8))) {
            fatalWarnings_ = true;
            if (const std::size_t warned = FirstWarnedEscape(text_, end); warned != kNone) {
                Refuse(warned, RefusalKind::WouldNotRun);
            }
        }
        if (names("strict")) {
            const std::string_view what = module.substr(6);
            if (ascii::Trimmed(what).empty() || what.find("vars") != kNone) {
                mustDeclare_ = use;
                strictVarsExplicit_ = true;
            }
        }
        at_ = end;
        return true;
    }
    if (EatName("exit")) {
        SkipSpace();
        const bool parenthesis = Eat("(");
        while (IsDigit(Peek()) || IsBlank(Peek())) {
            ++at_;
        }
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
        out_ = &scratch_;  // nothing after it runs, though it must still compile
        return true;
    }
    if (Peek() == '1' && !IsNameChar(Peek(1))) {
        ++at_;
        return true;
    }
    if (EatName("binmode")) {
        const std::size_t end = text_.find(';', at_);
        if (end == kNone || text_.substr(at_, end - at_).find("STDOUT") == kNone) {
            Refuse(start);
        }
        // Only the raw layers leave the bytes as they are.
        std::string call;
        for (const char c : text_.substr(at_, end - at_)) {
            if (!IsBlank(static_cast<unsigned char>(c)) && c != '\r' && c != '\n') {
                call.push_back(c);
            }
        }
        if (call.starts_with('(') && call.ends_with(')')) {
            call = call.substr(1, call.size() - 2);
        }
        const auto layer = [&](std::string_view name) {
            return call == "STDOUT,'" + std::string(name) + "'" ||
                   call == "STDOUT,\"" + std::string(name) + "\"";
        };
        if (layer(":utf8") || layer(":encoding(UTF-8)") || layer(":encoding(utf8)") ||
            layer(":encoding(utf-8)")) {
            asciiOnlyFrom_ = std::min(asciiOnlyFrom_, start);  // ASCII passes unchanged
        } else if (call != "STDOUT" && !layer(":raw") && !layer(":bytes")) {
            Refuse(start, RefusalKind::NotModelled);
        }
        at_ = end;
        return true;
    }
    if (Eat("$|")) {
        SkipSpace();
        if (Eat("++")) {
            return true;
        }
        if (!Eat("=")) {
            Refuse(start);
        }
        SkipSpace();
        while (IsDigit(Peek())) {
            ++at_;
        }
        return true;
    }
    return false;
}

}  // namespace tarnwick::reverse

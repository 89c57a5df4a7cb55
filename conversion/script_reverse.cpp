#include "conversion/script_reverse.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "conversion/ascii.h"
#include "conversion/byte_scan.h"
#include "conversion/characters.h"
#include "conversion/codec.h"
#include "conversion/refusal_place.h"
#include "conversion/script_recognition.h"

namespace tarnwick {
namespace {

using ascii::HexValue;
using ascii::IsAlpha;
using ascii::IsBlank;
using ascii::IsDigit;
using ascii::IsNameChar;

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::size_t kFlushBytes = std::size_t{1} << 16;
// A Java string constant holds at most this many bytes of modified UTF-8.
constexpr std::size_t kJavaConstantBytes = 65535;
const ReverseSink kNoSink;

struct Refused {
    RefusalKind kind;
    std::size_t offset;
};

[[noreturn]] void Refuse(std::size_t offset, RefusalKind kind = RefusalKind::NotLiteral) {
    throw Refused{kind, offset};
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
    const auto first = static_cast<unsigned char>(character[0]);
    if (encoding == LineEncoding::Windows1252) {
        return first < 0x80 ? 1 : 3;
    }
    if (encoding == LineEncoding::Utf8) {
        return character.size() == 4 ? 6 : character.size();
    }
    return character.size() == 1 ? 1 : character.size() == 2 ? 3 : (first >= 0x90 ? 6 : 3);
}

// A variable that holds only literals: the statements that gave it its value, read again
// where it is written, so that its value is never held.
struct Variable {
    std::string name;
    std::vector<std::pair<std::size_t, std::size_t>> statements;
    bool chomped = false;
};

// The bytes inside one kind of literal that need a look: as a search and as a table.
struct Specials {
    const QuoteRules* rules;
    scan::Wanted wanted;
    std::array<bool, 256> is{};
    std::array<short, 256> simpleEscape{};  // the byte a simple escape stands for, or -1
};

class Reverser {
  public:
    Reverser(std::string_view text, const ScriptForm& form, LineEncoding encoding,
             CharacterWriter write, const ReverseSink& sink, ReverseMode mode = ReverseMode::Page)
        : text_(text),
          form_(form),
          rules_(LiteralRulesFor(form)),
          encoding_(encoding),
          write_(write),
          sink_(sink),
          level_(scan::ActiveLevel()),
          byCharacter_(rules_.codePoints && encoding == LineEncoding::Gb18030),
          keepCode_(mode == ReverseMode::KeepCode) {
        for (const QuoteRules& quote : rules_.quotes) {
            AddSpecials(quote);
        }
        for (const QuoteRules& quote : rules_.heredocQuotes) {
            AddSpecials(quote);
        }
        for (const TextMarker& marker : rules_.textMarkers) {
            AddOnce(markerStarts_, static_cast<unsigned char>(marker.open.front()));
        }
        if (rules_.scriptElement) {
            extraLineEnds_ = rules_.lineContinuations;
        }
        for (const unsigned char c : std::string_view(" \t\v\f\r\n/")) {
            mayStartSpace_[c] = true;
        }
        for (std::string_view marker : rules_.lineComments) {
            mayStartSpace_[ascii::Lower(static_cast<unsigned char>(marker.front()))] = true;
            mayStartSpace_[static_cast<unsigned char>(std::toupper(marker.front()))] = true;
        }
        for (const EncodedChar& e : extraLineEnds_) {
            if (!In(e).empty()) {
                mayStartSpace_[static_cast<unsigned char>(In(e).front())] = true;
            }
        }
        mayStartSpace_['_'] = Vb();
        mayStartSpace_['<'] = rules_.scriptElement;
        mayStartSpace_['-'] = rules_.htmlCloseComment;
        mayStartSpace_['#'] = mayStartSpace_['#'] || rules_.hashBracketRefused;
    }

    void Run() {
        if (text_.starts_with(kUtf8Mark) && encoding_ == LineEncoding::Utf8 &&
            !rules_.byteOrderMarkIsText) {
            at_ = kUtf8Mark.size();
        }
        if (Rest().starts_with("#!") && rules_.textMarkers.empty() == (rules_.blockClose != "?>")) {
            const std::size_t line = at_;
            Shebang();
            if (keepCode_) {
                Emit(text_.substr(line, at_ - line));
            }
        }
        if (rules_.perlFile) {
            PerlLineStart();
        }
        if (!rules_.textMarkers.empty()) {
            Template();
        } else {
            Code();
        }
        if (keepCode_ && inCode_) {
            CloseCode();
            // Php drops the line end after its closing tag; the others would print it.
            if (rules_.closeTakesLineEnd) {
                EmitByte('\n');
            }
        }
        Flush();
    }

  private:
    // Lexing.
    bool AtEnd() const { return at_ >= text_.size(); }
    unsigned char ByteAt(std::size_t at) const {
        return at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0;
    }
    unsigned char Peek(std::size_t ahead = 0) const { return ByteAt(at_ + ahead); }
    std::string_view Rest() const { return text_.substr(std::min(at_, text_.size())); }
    bool Vb() const { return rules_.lineEndEndsStatements; }

    bool Eat(std::string_view piece, bool ignoreCase = false) {
        if (piece.size() > text_.size() - std::min(at_, text_.size())) {
            return false;
        }
        for (std::size_t i = 0; i < piece.size(); ++i) {
            const auto have = static_cast<unsigned char>(text_[at_ + i]);
            const auto want = static_cast<unsigned char>(piece[i]);
            if (have != want && !(ignoreCase && ascii::Lower(have) == ascii::Lower(want))) {
                return false;
            }
        }
        at_ += piece.size();
        return true;
    }

    bool At(std::string_view piece) const {
        if (piece.size() > text_.size() - std::min(at_, text_.size())) {
            return false;
        }
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (text_[at_ + i] != piece[i]) {
                return false;
            }
        }
        return true;
    }

    // A name, not followed by more of a name.
    bool EatName(std::string_view name, bool ignoreCase = false) {
        if (ascii::Lower(Peek()) != ascii::Lower(static_cast<unsigned char>(name.front())) ||
            IsNameChar(Peek(name.size()))) {
            return false;
        }
        return Eat(name, ignoreCase);
    }

    std::string_view In(const EncodedChar& e) const {
        return encoding_ == LineEncoding::Gb18030       ? e.gb18030
               : encoding_ == LineEncoding::Windows1252 ? e.windows1252
                                                        : e.utf8;
    }

    // The length of the line end at `at`, or 0.
    std::size_t LineEndAt(std::size_t at) const {
        const unsigned char c = ByteAt(at);
        if (c == '\n') {
            return 1;
        }
        if (c == '\r') {
            return !rules_.carriageReturnEndsLines ? 0 : ByteAt(at + 1) == '\n' ? 2 : 1;
        }
        if (c >= 0x80) {
            for (const EncodedChar& e : extraLineEnds_) {
                const std::string_view end = In(e);
                if (!end.empty() && text_.substr(at).starts_with(end)) {
                    return end.size();
                }
            }
        }
        return 0;
    }

    std::size_t LineEndFrom(std::size_t at) const {
        while (at < text_.size() && LineEndAt(at) == 0) {
            ++at;
        }
        return at;
    }

    // Blanks, line ends and comments. Where a line end ends a statement, stops before it unless
    // lineEnds. Gives whether a line end was passed.
    bool SkipSpace(bool lineEnds = true) {
        bool passed = false;
        for (;;) {
            if (AtEnd() || !mayStartSpace_[Peek()]) {
                return passed;
            }
            const unsigned char c = Peek();
            if (IsBlank(c) || (c == '\r' && !rules_.carriageReturnEndsLines)) {
                ++at_;
                continue;
            }
            if (const std::size_t end = LineEndAt(at_)) {
                if (!lineEnds) {
                    return passed;
                }
                PassLineEnd(end);
                passed = true;
                continue;
            }
            if (c == '_' && Vb() && at_ > 0 && IsBlank(ByteAt(at_ - 1))) {
                std::size_t after = at_ + 1;
                while (IsBlank(ByteAt(after))) {
                    ++after;
                }
                if (const std::size_t end = LineEndAt(after)) {
                    at_ = after + end;
                    continue;
                }
            }
            if (rules_.scriptElement && lineStart_ && c == '<' && ScriptElementLine()) {
                continue;
            }
            if (rules_.blockComments && c == '/' && Peek(1) == '*') {
                // One that holds a line end stands for one.
                passed = BlockComment() || passed;
                continue;
            }
            if (AtLineComment()) {
                LineComment();
                continue;
            }
            return passed;
        }
    }

    void PassLineEnd(std::size_t length) {
        if (at_ == heredocLineEnd_) {
            // The bodies of the heredocs that this line opened follow it.
            at_ = heredocBodyEnd_;
            heredocLineEnd_ = kNone;
        } else {
            at_ += length;
        }
        lineStart_ = true;
        if (rules_.perlFile) {
            PerlLineStart();
        }
    }

    // <script ...> and </script> lines around a classic script.
    bool ScriptElementLine() {
        const std::size_t end = LineEndFrom(at_);
        const std::string_view line = ascii::Trimmed(text_.substr(at_, end - at_));
        const bool open = ascii::StartsWith(line, "<script", true) && line.ends_with('>') &&
                          (IsBlank(static_cast<unsigned char>(line[7])) || line[7] == '>') &&
                          line.find("</") == kNone;
        if (!open && !ascii::SameIgnoringCase(line, "</script>")) {
            return false;
        }
        at_ = end;
        return true;
    }

    std::size_t FindIgnoringCase(std::string_view piece, std::size_t from, std::size_t to) const {
        for (std::size_t at = from; at + piece.size() <= to; ++at) {
            if (ascii::SameIgnoringCase(text_.substr(at, piece.size()), piece)) {
                return at;
            }
        }
        return kNone;
    }

    // What ends the block or the element wherever it stands, or what the server replaces.
    void RefuseOutsideLiterals(std::size_t from, std::size_t to) const {
        for (std::string_view outside : rules_.outsideLiterals) {
            if (const std::size_t at = FindIgnoringCase(outside, from, to); at != kNone) {
                Refuse(at);
            }
        }
        if (rules_.javaSource) {
            // Java reads \u escapes in comments too: \u000a would end one.
            if (const std::size_t at = text_.substr(from, to - from).find("\\u"); at != kNone) {
                Refuse(from + at);
            }
        }
    }

    bool BlockComment() {
        const std::size_t start = at_;
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == kNone) {
            Refuse(start, RefusalKind::UnclosedComment);
        }
        RefuseOutsideLiterals(start, end);
        at_ = end + 2;
        return LineEndFrom(start) < end;
    }

    bool AtLineComment() {
        if (rules_.hashBracketRefused && Peek() == '#' && Peek(1) == '[') {
            Refuse(at_);  // an attribute
        }
        if (rules_.htmlCloseComment && lineStart_ && At("-->")) {
            return true;
        }
        return std::ranges::any_of(rules_.lineComments, [&](std::string_view marker) {
            if (ascii::Lower(Peek()) != ascii::Lower(static_cast<unsigned char>(marker.front()))) {
                return false;
            }
            // A word ("Rem") must stand alone; VB names are not case-sensitive.
            if (IsNameChar(static_cast<unsigned char>(marker.back()))) {
                return ascii::StartsWith(Rest(), marker, true) && !IsNameChar(Peek(marker.size()));
            }
            return At(marker);
        });
    }

    // Up to the line end; in a template, the close marker ends the comment too.
    void LineComment() {
        std::size_t end = LineEndFrom(at_);
        if (!rules_.textMarkers.empty()) {
            end = std::min(end, text_.substr(0, end).find(rules_.blockClose, at_));
        }
        if (rules_.scriptElement || rules_.javaSource) {
            RefuseOutsideLiterals(at_, end);
        }
        at_ = end;
    }

    // Output.
    void Emit(std::string_view bytes) { out_->append(bytes); }
    void EmitByte(char c) { out_->push_back(c); }

    void MaybeFlush() {
        if (out_->size() >= kFlushBytes) {
            Flush();
        }
    }

    // holdLast keeps the last byte back, for kept code looks back at it before a closing tag.
    void Flush(bool holdLast = false) {
        scratch_.clear();
        if (!sink_) {
            return;
        }
        // A chomped variable's last line break is not known to be written until its end.
        if ((holdLast || holdLastByte_ > 0) && !text_out_.empty()) {
            const char last = text_out_.back();
            text_out_.pop_back();
            sink_(text_out_, at_);
            text_out_.push_back(last);
            return;
        }
        sink_(text_out_, at_);
    }

    // Templates: text written as it stands, the markers' blocks read in between.
    void Template() {
        for (;;) {
            const char* from = text_.data() + at_;
            const char* end = text_.data() + text_.size();
            const char* stop = scan::Find(from, end, markerStarts_, level_);
            const std::string_view run(from, static_cast<std::size_t>(stop - from));
            at_ = static_cast<std::size_t>(stop - text_.data());
            const TextMarker* marker = AtEnd() ? nullptr : MarkerAt();
            if (keepCode_) {
                KeptText(run, false);
            } else if (!(trimWhitespace_ && afterMarker_ && (AtEnd() || marker != nullptr) &&
                         run.find_first_not_of(" \t\r\n") == std::string_view::npos)) {
                // Text of blanks and line ends only, between markers, is dropped when trimmed.
                Emit(run);
                afterMarker_ = afterMarker_ && run.empty();
            }
            MaybeFlush();
            if (AtEnd()) {
                return;
            }
            if (marker == nullptr) {
                if (keepCode_) {
                    KeptText(text_.substr(at_, 1), false);
                } else {
                    EmitByte(static_cast<char>(Peek()));
                }
                ++at_;
                afterMarker_ = false;
                continue;
            }
            afterMarker_ = true;
            const std::size_t opened = at_;
            at_ += marker->open.size();
            if (keepCode_ && KeptMarker(*marker, opened)) {
                continue;
            }
            switch (marker->action) {
                case TextAction::Writes:
                    Emit(marker->writes);
                    break;
                case TextAction::Refuse:
                    // The classes that Tarnwick's exact Jsp declares, each called in turn.
                    if (rules_.javaSource && FrameLineAt(opened)) {
                        Code(opened);
                        break;
                    }
                    Refuse(opened);
                case TextAction::Skip: {
                    const std::size_t close = text_.find(marker->close, at_);
                    if (close == kNone) {
                        Refuse(opened, RefusalKind::UnclosedComment);
                    }
                    if (rules_.javaSource &&
                        DirectiveTrimsBlankText(text_.substr(at_, close - at_))) {
                        trimWhitespace_ = true;
                    }
                    at_ = close + marker->close.size();
                    break;
                }
                case TextAction::Code:
                    lineStart_ = false;
                    Code(opened);
                    break;
                case TextAction::Echo:
                    Echo(opened);
                    break;
            }
        }
    }

    bool FrameLineAt(std::size_t at) const {
        const std::size_t end = LineEndFrom(at);
        return IsFrameLine(form_, ascii::Trimmed(text_.substr(at, end - at)));
    }

    const TextMarker* MarkerAt() const {
        for (const TextMarker& marker : rules_.textMarkers) {
            if (ascii::StartsWith(Rest(), marker.open, true)) {
                const unsigned char after = Peek(marker.open.size());
                if (!marker.blankAfter || at_ + marker.open.size() >= text_.size() ||
                    IsBlank(after) || after == '\r' || after == '\n') {
                    return &marker;
                }
            }
        }
        return nullptr;
    }

    bool EatClose() {
        if (!Eat(rules_.blockClose)) {
            return false;
        }
        if (rules_.closeTakesLineEnd) {
            at_ += LineEndAt(at_);
        }
        return true;
    }

    // <?= ... ?> and <%= ... %>.
    void Echo(std::size_t opened) {
        do {
            Expression();
            SkipSpace(!Vb());
        } while (rules_.printers.front().takesList && Eat(","));
        if (rules_.semicolonRequired && !rules_.javaSource && Eat(";")) {
            SkipSpace();
        }
        if (!EatClose()) {
            Refuse(AtEnd() ? opened : at_,
                   AtEnd() ? RefusalKind::UnclosedComment : RefusalKind::NotLiteral);
        }
    }

    // Kept code: a template that prints what the script prints. Literal prints become text,
    // every other statement is copied as it stands into a block of the form's tags.
    struct Piece {
        std::size_t from;
        std::size_t to;
        bool literal;
        std::string text;  // what a literal writes
    };

    static bool IsSpace(unsigned char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

    void OpenCode(std::string_view next = {}) {
        if (!inCode_) {
            Emit(rules_.blockOpen);
            if (next.empty() || !IsSpace(static_cast<unsigned char>(next.front()))) {
                EmitByte(' ');
            }
            inCode_ = true;
            tail_.clear();
        }
    }

    void CloseCode() {
        if (inCode_) {
            if (out_->empty() || !IsSpace(static_cast<unsigned char>(out_->back()))) {
                EmitByte(' ');
            }
            Emit(rules_.blockClose);
            inCode_ = false;
            afterClose_ = true;
        }
    }

    void KeptCodeText(std::string_view code) {
        OpenCode(code);
        Emit(code);
    }

    // Blanks and line ends stay where code goes on; comments always.
    void KeptSpace(std::size_t from, std::size_t to) {
        const std::string_view space = text_.substr(from, to - from);
        if (space.find_first_not_of(" \t\v\f\r\n") != kNone) {
            KeptCodeText(space);
        } else if (inCode_) {
            Emit(space);
        }
    }

    std::string_view EchoOpen() const {
        for (const TextMarker& marker : rules_.textMarkers) {
            if (marker.action == TextAction::Echo) {
                return marker.open;
            }
        }
        return {};
    }

    void KeptEcho(std::string_view expression) {
        CloseCode();
        Emit(EchoOpen());
        EmitByte(' ');
        Emit(expression);
        EmitByte(' ');
        Emit(rules_.blockClose);
        afterClose_ = true;
        tail_.clear();
    }

    // One byte as a literal of the language.
    std::string Quoted(char c) const {
        const QuoteRules& quote = rules_.quotes.front();
        std::string literal(1, quote.quote);
        if (c == quote.quote || (c == '\\' && quote.backslash)) {
            literal += quote.doubledQuote ? c : '\\';
        }
        literal += c;
        literal += quote.quote;
        return literal;
    }

    // Whether `text` at `at` starts a marker longer than `longer`, or, at its end, the start
    // of one.
    bool OpensAt(std::string_view text, std::size_t at, bool partial,
                 std::size_t longer = 0) const {
        return std::ranges::any_of(rules_.textMarkers, [&](const TextMarker& marker) {
            const std::string_view rest = text.substr(at);
            if (marker.open.size() <= longer) {
                return false;
            }
            if (rest.size() >= marker.open.size()) {
                return ascii::StartsWith(rest, marker.open, true);
            }
            return partial && ascii::StartsWith(marker.open, rest, true);
        });
    }

    // Whether the text last written and the start of `text` make a marker together.
    bool OpensAcross(std::string_view text) const {
        for (std::size_t back = 1; back <= tail_.size(); ++back) {
            std::string joined = tail_.substr(tail_.size() - back);
            joined.append(text.substr(0, 8));
            if (OpensAt(joined, 0, false, back)) {
                return true;
            }
        }
        return false;
    }

    // Text for the template: the source's own (`raw`) as it stands, a literal's with every
    // place that a marker would start written by an echo of its first byte.
    void KeptText(std::string_view text, bool literal) {
        while (!text.empty()) {
            CloseCode();
            if (afterClose_ && rules_.closeTakesLineEnd && (text[0] == '\n' || text[0] == '\r')) {
                EmitByte('\n');  // for the one that the closing tag takes
            }
            afterClose_ = false;
            std::size_t escape = OpensAcross(text) ? 0 : kNone;
            for (std::size_t at = 0; literal && escape == kNone && at < text.size(); ++at) {
                if (OpensAt(text, at, true)) {
                    escape = at;
                }
            }
            const std::string_view plain = text.substr(0, std::min(escape, text.size()));
            Emit(plain);
            tail_.append(plain.substr(plain.size() - std::min<std::size_t>(plain.size(), 8)));
            tail_.erase(0, tail_.size() > 8 ? tail_.size() - 8 : 0);
            if (escape == kNone) {
                return;
            }
            KeptEcho(Quoted(text[escape]));
            text.remove_prefix(escape + 1);
        }
    }

    // Markers that a page cannot be read through stay as they are.
    bool KeptMarker(const TextMarker& marker, std::size_t opened) {
        if (marker.action == TextAction::Skip ||
            (marker.action == TextAction::Refuse && marker.kept && !marker.close.empty())) {
            const std::size_t close = text_.find(marker.close, at_);
            if (close == kNone) {
                Refuse(opened, RefusalKind::UnclosedComment);
            }
            if (rules_.javaSource && DirectiveTrimsBlankText(text_.substr(at_, close - at_))) {
                trimWhitespace_ = true;
            }
            at_ = close + marker.close.size();
            CloseCode();
            afterClose_ = false;
            Emit(text_.substr(opened, at_ - opened));
            tail_.clear();
            return true;
        }
        if (marker.action == TextAction::Writes ||
            (marker.action == TextAction::Refuse && marker.kept)) {
            KeptText(marker.open, false);
            return true;
        }
        if (marker.action == TextAction::Code) {
            KeptCode(opened);
            return true;
        }
        if (marker.action == TextAction::Echo) {
            KeptEchoBlock(opened);
            return true;
        }
        return false;
    }

    void KeptCode(std::size_t opened) {
        // Trimmed whitespace is text between markers: each block keeps its own tags.
        if (trimWhitespace_) {
            CloseCode();
            OpenCode();
        }
        for (;;) {
            // One code block may be the whole script.
            if (out_ == &text_out_ && text_out_.size() >= kFlushBytes) {
                Flush(true);
            }
            const std::size_t space = at_;
            SkipSpace(!Vb());
            KeptSpace(space, at_);
            if (AtEnd()) {
                if (!rules_.closeTakesLineEnd) {
                    Refuse(opened, RefusalKind::UnclosedComment);
                }
                return;
            }
            if (const std::size_t end = Vb() ? LineEndAt(at_) : 0) {
                KeptSpace(at_, at_ + end);
                at_ += end;
                continue;
            }
            if (At(rules_.blockClose)) {
                const std::size_t close = at_;
                EatClose();
                // Code that goes on in text closes where the script did, with the line end
                // that its tag takes.
                if (inCode_ || trimWhitespace_) {
                    CloseCode();
                    Emit(text_.substr(close + rules_.blockClose.size(),
                                      at_ - close - rules_.blockClose.size()));
                    afterClose_ = false;
                }
                return;
            }
            const std::size_t start = at_;
            if (!trimWhitespace_ && KeptPrint()) {
                continue;
            }
            at_ = start;
            CopyStatement();
            KeptCodeText(text_.substr(start, at_ - start));
        }
    }

    // <?= ... ?>: its literal parts become text; one that cannot be split stays as it is.
    void KeptEchoBlock(std::size_t opened) {
        std::vector<Piece> pieces;
        bool split = !trimWhitespace_;
        do {
            split = split && KeptArgument(pieces);
        } while (split && rules_.printers.front().takesList && Eat(","));
        SkipSpace(!Vb());
        if (split && rules_.semicolonRequired && !rules_.javaSource && Eat(";")) {
            SkipSpace();
        }
        if (split && At(rules_.blockClose)) {
            EatClose();
            KeptPieces(pieces);
            return;
        }
        at_ = opened;
        const std::size_t close = text_.find(rules_.blockClose, at_);
        if (close == kNone) {
            Refuse(opened, RefusalKind::UnclosedComment);
        }
        CloseCode();
        at_ = close;
        EatClose();
        Emit(text_.substr(opened, at_ - opened));  // with the line end that its tag takes
        afterClose_ = false;
        tail_.clear();
    }

    void KeptPieces(const std::vector<Piece>& pieces) {
        for (const Piece& piece : pieces) {
            if (piece.literal) {
                KeptText(piece.text, true);
            } else {
                KeptEcho(ascii::Trimmed(text_.substr(piece.from, piece.to - piece.from)));
            }
        }
    }

    // A print statement whose arguments are split where the language joins texts; false,
    // and where it stood, for one that has to stay code as a whole.
    bool KeptPrint() {
        const Printer* printer = EatPrinter();
        if (printer == nullptr) {
            return false;
        }
        SkipSpace(!Vb());
        const bool call = printer->needsParentheses && Eat("(");
        if (printer->needsParentheses && !call) {
            return false;
        }
        std::vector<Piece> pieces;
        do {
            if (!KeptArgument(pieces)) {
                return false;
            }
        } while (printer->takesList && Eat(","));
        SkipSpace(!Vb());
        if (call && !Eat(")")) {
            return false;
        }
        SkipSpace(!Vb());
        if (!(Eat(";") || (!rules_.javaSource && At(rules_.blockClose)) ||
              (Vb() && (AtEnd() || LineEndAt(at_) != 0 ||
                        Eat(std::string_view(&rules_.statementSeparator, 1)))))) {
            return false;
        }
        const bool dynamic =
            std::ranges::any_of(pieces, [](const Piece& piece) { return !piece.literal; });
        if (printer->numbersAreCodes && dynamic) {
            return false;
        }
        pieces.push_back({at_, at_, true, std::string(printer->writesAfter)});
        KeptPieces(pieces);
        return true;
    }

    // One argument, cut where the language joins texts, each piece read as a literal where
    // it is one.
    bool KeptArgument(std::vector<Piece>& pieces) {
        const char join = rules_.concatenation.front();
        const std::size_t first = pieces.size();
        for (;;) {
            SkipSpace(!Vb());
            const std::size_t from = at_;
            if (!KeptOperand(join)) {
                return false;
            }
            if (at_ == from) {
                return false;
            }
            Piece piece{from, at_, false, {}};
            piece.literal = KeptLiteral(piece);
            if (piece.literal || !PhpInterpolated(piece, pieces)) {
                pieces.push_back(std::move(piece));
            }
            if (Peek() != static_cast<unsigned char>(join)) {
                break;
            }
            ++at_;
        }
        // ("a" & name): the parentheses' inside.
        if (pieces.size() == first + 1 && !pieces[first].literal &&
            ByteAt(pieces[first].from) == '(') {
            const std::size_t after = at_;
            std::vector<Piece> inner;
            at_ = pieces[first].from + 1;
            if (KeptArgument(inner) && Eat(")")) {
                SkipSpace(!Vb());
                if (at_ == pieces[first].to) {
                    pieces.pop_back();
                    std::ranges::move(inner, std::back_inserter(pieces));
                    at_ = after;
                    return true;
                }
            }
            at_ = after;
        }
        // Java adds numbers up to the first string and joins texts after it.
        if (join == '+') {
            std::size_t text = first;
            while (text < pieces.size() &&
                   !(pieces[text].literal && ByteAt(pieces[text].from) == '"')) {
                ++text;
            }
            if (text > first + 1) {
                pieces[first].to = pieces[text - 1].to;
                pieces[first].literal = false;
                pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                             pieces.begin() + static_cast<std::ptrdiff_t>(text));
            } else if (text == first + 1 && pieces[first].literal) {
                pieces[first].literal = false;  // a char or a number before any string
            }
        }
        return true;
    }

    bool KeptLiteral(Piece& piece) {
        const std::size_t saved = at_;
        std::string* const out = out_;
        out_ = &piece.text;
        at_ = piece.from;
        bool literal = true;
        javaBytes_ = 0;
        try {
            Item();
            SkipSpace(!Vb());
            literal = at_ == piece.to && javaBytes_ <= kJavaConstantBytes;
        } catch (const Refused&) {
            literal = false;
        }
        out_ = out;
        at_ = saved;
        if (!literal) {
            piece.text.clear();
        }
        return literal;
    }

    // "<li>$name</li>" as text around <?= $name ?>; false for any other interpolation.
    bool PhpInterpolated(const Piece& piece, std::vector<Piece>& pieces) {
        if (rules_.heredoc != Heredoc::Php) {
            return false;
        }
        const std::string_view source =
            ascii::Trimmed(text_.substr(piece.from, piece.to - piece.from));
        if (source.size() < 2 || source.front() != '"' || source.back() != '"') {
            return false;
        }
        const std::size_t base = static_cast<std::size_t>(source.data() - text_.data());
        std::vector<Piece> parts;
        std::size_t run = 1;
        const auto addRun = [&](std::size_t end) {
            // Built in steps: GCC 12 warns falsely (-Wrestrict) about `"\"" + std::string(...)`.
            std::string literal(1, '"');
            literal.append(source.substr(run, end - run)).push_back('"');
            std::string written;
            Reverser part(literal, form_, encoding_, write_, kNoSink);
            part.out_ = &written;
            try {
                part.Item();
            } catch (const Refused&) {
                return false;
            }
            if (part.at_ != literal.size()) {
                return false;
            }
            parts.push_back({base + run, base + end, true, std::move(written)});
            return true;
        };
        for (std::size_t at = 1; at + 1 < source.size(); ++at) {
            if (source[at] == '\\') {
                ++at;
                continue;
            }
            const bool braced = source[at] == '{' && source[at + 1] == '$';
            if (source[at] != '$' && !braced) {
                continue;
            }
            std::size_t end = at + 1;
            if (braced) {
                // {$expression}, without strings or braces of its own.
                end = source.find_first_of("}{\"'", at + 2);
                if (end == kNone || source[end] != '}') {
                    return false;
                }
            } else {
                if (!(IsAlpha(source[end]) || source[end] == '_' ||
                      static_cast<unsigned char>(source[end]) >= 0x80)) {
                    continue;  // a dollar sign of its own
                }
                while (
                    end + 1 < source.size() &&
                    (IsNameChar(source[end]) || static_cast<unsigned char>(source[end]) >= 0x80) &&
                    source[end] != '$') {
                    ++end;
                }
                if (source[end] == '[' || source.substr(end, 2) == "->") {
                    return false;  // an index or property without quotes reads differently
                }
            }
            if (!addRun(at)) {
                return false;
            }
            parts.push_back({base + at + (braced ? 1 : 0), base + end, false, {}});
            run = end + (braced ? 1 : 0);
            at = run - 1;
        }
        if (parts.empty() || !addRun(source.size() - 1)) {
            return false;
        }
        for (Piece& part : parts) {
            pieces.push_back(std::move(part));
        }
        return true;
    }

    // Up to where the language joins texts at the outer level, or the argument's end; false
    // where an operator binds more loosely than the join, so that cutting there would
    // change what is written.
    bool KeptOperand(char join) {
        int depth = 0;
        for (;;) {
            const std::size_t before = at_;
            SkipSpace(!Vb());
            if (AtEnd() || At(rules_.blockClose) || (Vb() && LineEndAt(at_) != 0)) {
                at_ = depth == 0 ? at_ : before;
                return depth == 0;
            }
            const unsigned char c = Peek();
            if (SkipCodeToken()) {
                continue;
            }
            if (c == '(' || c == '[' || c == '{') {
                ++depth;
            } else if (c == ')' || c == ']' || c == '}') {
                if (depth == 0) {
                    return true;
                }
                --depth;
            } else if (depth == 0) {
                if (c == ',' || c == ';' ||
                    c == static_cast<unsigned char>(rules_.statementSeparator)) {
                    return true;
                }
                if (c == static_cast<unsigned char>(join) && Peek(1) != '=' && Peek(1) != c &&
                    !(join == '.' && IsDigit(Peek(1)) && at_ > 0 && IsDigit(ByteAt(at_ - 1))) &&
                    !(join == '&' &&
                      (Peek(1) == 'H' || Peek(1) == 'h' || Peek(1) == 'O' || Peek(1) == 'o'))) {
                    return true;
                }
                if ((c == '-' && Peek(1) == '>') || (c == ':' && Peek(1) == ':')) {
                    at_ += 2;
                    continue;
                }
                if (std::string_view("?=<>!|^&:").find(static_cast<char>(c)) != kNone) {
                    return false;
                }
                if (IsAlpha(c) || c == '_') {
                    const std::size_t word = at_;
                    while (IsNameChar(Peek()) && Peek() != '$') {
                        ++at_;
                    }
                    const std::string_view name = text_.substr(word, at_ - word);
                    for (std::string_view loose : {"and", "or", "xor", "not", "is", "like",
                                                   "instanceof", "eqv", "imp", "print"}) {
                        if (ascii::SameIgnoringCase(name, loose)) {
                            return false;
                        }
                    }
                    continue;
                }
            }
            ++at_;
        }
    }

    // Strings, heredocs, comments and Java's character literals, stepped over; false
    // elsewhere.
    bool SkipCodeToken() {
        const unsigned char c = Peek();
        for (const QuoteRules& quote : rules_.quotes) {
            if (c == static_cast<unsigned char>(quote.quote)) {
                SkipQuoted(quote);
                return true;
            }
        }
        if (rules_.javaSource && c == '\'') {
            static constexpr QuoteRules kCharacter{.quote = '\'', .backslash = true};
            SkipQuoted(kCharacter);
            return true;
        }
        if (rules_.heredoc == Heredoc::Php && At("<<<")) {
            SkipPhpHeredoc();
            return true;
        }
        return false;
    }

    void SkipQuoted(const QuoteRules& quote) {
        const std::size_t opened = at_++;
        for (;;) {
            if (AtEnd()) {
                Refuse(opened, RefusalKind::UnterminatedString);
            }
            const unsigned char c = Peek();
            if (c == '\\' && quote.backslash) {
                at_ += 2;
                continue;
            }
            if (c == static_cast<unsigned char>(quote.quote)) {
                if (quote.doubledQuote && Peek(1) == c) {
                    at_ += 2;
                    continue;
                }
                ++at_;
                return;
            }
            if (!quote.multiline && LineEndAt(at_) != 0) {
                Refuse(opened, RefusalKind::UnterminatedString);
            }
            for (std::string_view outside : rules_.outsideLiterals) {
                if (ascii::StartsWith(Rest(), outside, true)) {
                    Refuse(at_);
                }
            }
            ++at_;
        }
    }

    void SkipPhpHeredoc() {
        const std::size_t start = at_;
        at_ += 3;
        while (IsBlank(Peek())) {
            ++at_;
        }
        const bool quoted = Eat("\"") || Eat("'");
        const std::size_t name = at_;
        while (IsNameChar(Peek()) && Peek() != '$') {
            ++at_;
        }
        const std::string_view tag = text_.substr(name, at_ - name);
        if (tag.empty() || (quoted && !(Eat("\"") || Eat("'"))) || LineEndAt(at_) == 0) {
            Refuse(start);
        }
        for (std::size_t line = LineAt(at_).after; line < text_.size();) {
            const Line current = LineAt(line);
            std::size_t content = line;
            while (content < current.end && IsBlank(ByteAt(content))) {
                ++content;
            }
            if (text_.substr(content).starts_with(tag) &&
                !IsNameChar(ByteAt(content + tag.size()))) {
                at_ = content + tag.size();
                return;
            }
            if (current.after == current.end) {
                break;
            }
            line = current.after;
        }
        Refuse(start, RefusalKind::UnterminatedString);
    }

    // Php's alternative syntax and the labels of a switch end their statement at a colon.
    bool EndsAtColon(std::size_t start) const {
        const std::string_view rest = text_.substr(start, 8);
        for (std::string_view word :
             {"case", "default", "else", "elseif", "if", "foreach", "for", "while", "switch"}) {
            if (ascii::StartsWith(rest, word, true) && !IsNameChar(ByteAt(start + word.size()))) {
                return true;
            }
        }
        return false;
    }

    // A statement that is no literal print, to its end: a semicolon, a brace, a line end
    // in VB, or the close marker.
    void CopyStatement() {
        const std::size_t start = at_;
        const bool colon = EndsAtColon(start);
        int depth = 0;
        for (;;) {
            SkipSpace(!Vb());
            if (AtEnd() || At(rules_.blockClose) || (Vb() && LineEndAt(at_) != 0)) {
                return;
            }
            if (SkipCodeToken()) {
                continue;
            }
            const unsigned char c = Peek();
            ++at_;
            if (c == '(' || c == '[') {
                ++depth;
            } else if (c == ')' || c == ']') {
                depth = std::max(depth - 1, 0);
            } else if (depth == 0 &&
                       (Vb() ? c == static_cast<unsigned char>(rules_.statementSeparator)
                             : (c == ';' || c == '{' || c == '}' ||
                                (c == ':' && colon && Peek() != ':')))) {
                return;
            }
        }
    }

    // Statements up to the close marker of a template's block, or to the end.
    void Code(std::size_t opened = kNone) {
        bool separated = true;
        for (;;) {
            if (SkipSpace(!Vb()) && rules_.lineEndSeparates) {
                separated = true;
            }
            MaybeFlush();
            if (AtEnd()) {
                if (opened != kNone && !rules_.closeTakesLineEnd) {
                    Refuse(opened, RefusalKind::UnclosedComment);
                }
                if (!separated && rules_.semicolonRequired && !rules_.perlFile) {
                    Refuse(at_);
                }
                return;
            }
            if (rules_.javaSource && lineStart_ && !At(rules_.blockClose) && FrameLineAt(at_)) {
                at_ = LineEndFrom(at_);
                continue;
            }
            if (const std::size_t end = Vb() ? LineEndAt(at_) : 0) {
                PassLineEnd(end);
                separated = true;
                continue;
            }
            if (opened != kNone && At(rules_.blockClose)) {
                if (!separated && rules_.javaSource) {
                    Refuse(at_);
                }
                EatClose();
                return;
            }
            if (Eat(";") || Eat(std::string_view(&rules_.statementSeparator, 1))) {
                separated = true;
                lineStart_ = false;
                continue;
            }
            if (!separated) {
                Refuse(at_);
            }
            lineStart_ = false;
            Statement();
            separated = false;
        }
    }

    void Statement() {
        const std::size_t start = at_;
        if ((rules_.perlFile && PerlBoilerplate()) || PrintStatement() || Assignment(nullptr)) {
            return;
        }
        Refuse(start);
    }

    const Printer* EatPrinter() {
        for (const Printer& printer : rules_.printers) {
            if (EatName(printer.name, rules_.printersIgnoreCase)) {
                return &printer;
            }
        }
        return nullptr;
    }

    bool PrintStatement() {
        const Printer* printer = EatPrinter();
        if (printer == nullptr) {
            return false;
        }
        SkipSpace(!Vb());
        if (rules_.perlFile && EatName("STDOUT")) {
            SkipSpace();
        }
        if (printer->needsParentheses && Peek() != '(') {
            Refuse(at_);
        }
        const bool call = Peek() == '(' && (printer->needsParentheses || rules_.perlFile);
        if (call) {
            ++at_;
            SkipSpace(!Vb());
        }
        if (!(call && Peek() == ')' && !rules_.perlFile)) {
            do {
                Expression();
                SkipSpace(!Vb());
            } while (printer->takesList && Eat(","));
        }
        if (call && !Eat(")")) {
            Refuse(at_);
        }
        Emit(printer->writesAfter);
        Emit(perlLineEnd_);
        return true;
    }

    // Texts joined by the language's concatenation.
    void Expression() {
        const std::size_t start = at_;
        if (rules_.javaSource && javaDepth_++ == 0) {
            javaBytes_ = 0;
        }
        for (;;) {
            SkipSpace(!Vb());
            Item();
            SkipSpace(!Vb());
            const unsigned char c = Peek();
            if (AtEnd() || rules_.concatenation.find(static_cast<char>(c)) == kNone ||
                Peek(1) == '=' || Peek(1) == c) {
                break;
            }
            ++at_;
        }
        if (rules_.javaSource && --javaDepth_ == 0 && javaBytes_ > kJavaConstantBytes) {
            Refuse(start, RefusalKind::TooLong);
        }
    }

    void Item() {
        const std::size_t start = at_;
        const unsigned char c = Peek();
        for (const QuoteRules& quote : rules_.quotes) {
            if (c == static_cast<unsigned char>(quote.quote) && !AtEnd()) {
                ++at_;
                Literal(quote, start, kNone);
                return;
            }
        }
        if (c == '(') {
            ++at_;
            Expression();
            SkipSpace(!Vb());
            if (!Eat(")")) {
                Refuse(at_);
            }
            return;
        }
        if (c == '<' && Peek(1) == '<' &&
            ((rules_.heredoc == Heredoc::Perl && PerlHeredoc()) ||
             (rules_.heredoc == Heredoc::Php && PhpHeredoc()))) {
            return;
        }
        for (const NamedText& constant : rules_.constants) {
            if (EatName(constant.name, rules_.constantsIgnoreCase)) {
                Emit(constant.text);
                javaBytes_ += constant.text.size();
                return;
            }
        }
        if ((rules_.characterCodes && CharacterCode()) || VariableItem()) {
            return;
        }
        Refuse(start);
    }

    // Chr(n) for ASCII, ChrW(n) for any character; n in decimal or as &Hhex.
    bool CharacterCode() {
        const std::size_t start = at_;
        const bool wide = EatName("ChrW", true);
        if (!wide && !EatName("Chr", true)) {
            return false;
        }
        SkipSpace(false);
        if (!Eat("(")) {
            Refuse(start);
        }
        SkipSpace(false);
        std::uint32_t code = 0;
        std::size_t digits = 0;
        if (Eat("&H", true)) {
            for (; HexValue(Peek()) >= 0 && digits < 8; ++digits, ++at_) {
                code = code * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
            }
            Eat("&");
        } else {
            for (; IsDigit(Peek()) && digits < 8; ++digits, ++at_) {
                code = code * 10 + (Peek() - '0');
            }
        }
        SkipSpace(false);
        if (digits == 0 || !Eat(")")) {
            Refuse(start);
        }
        if (code > (wide ? 0xFFFFu : 0x7Fu) || IsSurrogate(code)) {
            Refuse(start, RefusalKind::NoSuchCharacter);
        }
        Character(code, start);
        return true;
    }

    void Character(std::uint32_t code, std::size_t escape) {
        javaBytes_ += JavaConstantBytes(code);
        if (!write_(code, *out_)) {
            Refuse(escape, RefusalKind::NoSuchCharacter);
        }
    }

    // Literals.
    static void AddOnce(scan::Wanted& wanted, unsigned char byte) {
        for (std::size_t i = 0; i < wanted.count; ++i) {
            if (wanted.bytes[i] == byte) {
                return;
            }
        }
        wanted.Add(byte);
    }

    void AddSpecials(const QuoteRules& quote) {
        scan::Wanted wanted;
        if (quote.quote != 0) {
            AddOnce(wanted, static_cast<unsigned char>(quote.quote));
        }
        if (quote.backslash) {
            AddOnce(wanted, '\\');
        }
        AddOnce(wanted, '\n');
        AddOnce(wanted, '\r');
        if (quote.interpolation != Interpolation::None) {
            AddOnce(wanted, '$');
        }
        if (quote.interpolation == Interpolation::Perl) {
            AddOnce(wanted, '@');
        }
        for (std::string_view outside : rules_.outsideLiterals) {
            AddOnce(wanted, static_cast<unsigned char>(outside.front()));
        }
        if (rules_.javaSource) {
            AddOnce(wanted, '%');
        }
        for (const EncodedChar& e : rules_.endsLiteral) {
            if (!In(e).empty()) {
                AddOnce(wanted, static_cast<unsigned char>(In(e).front()));
            }
        }
        Specials specials{&quote, wanted, {}, {}};
        for (std::size_t i = 0; i < wanted.count; ++i) {
            specials.is[wanted.bytes[i]] = true;
        }
        specials.simpleEscape.fill(-1);
        for (std::size_t i = 0; i + 1 < quote.simpleEscapes.size(); i += 2) {
            specials.simpleEscape[static_cast<unsigned char>(quote.simpleEscapes[i])] =
                static_cast<unsigned char>(quote.simpleEscapes[i + 1]);
        }
        specials_.push_back(specials);
    }

    const Specials& SpecialsOf(const QuoteRules& quote) const {
        for (const Specials& specials : specials_) {
            if (specials.rules == &quote) {
                return specials;
            }
        }
        return specials_.front();
    }

    // The first special byte in [from, end): a few bytes by table first, as most runs
    // between escapes are short, then the vector search.
    const char* FindSpecial(const Specials& specials, const char* from, const char* end) const {
        for (const char* stop = std::min(end, from + 32); from < stop; ++from) {
            if (specials.is[static_cast<unsigned char>(*from)]) {
                return from;
            }
        }
        return from == end ? end : scan::Find(from, end, specials.wanted, level_);
    }

    void Plain(std::string_view bytes) {
        Emit(bytes);
        if (!rules_.javaSource) {
            return;
        }
        javaBytes_ += bytes.size();
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            javaBytes_ +=
                encoding_ == LineEncoding::Windows1252 ? (b >= 0x80 ? 2 : 0) : (b >= 0xF0 ? 2 : 0);
        }
    }

    void RawCharacter(std::string_view character) {
        Emit(character);
        javaBytes_ += JavaConstantBytes(character, encoding_);
        at_ += character.size();
    }

    // A literal whose opening quote is at `opened`; with an end, a heredoc's body, which has no
    // closing quote.
    void Literal(const QuoteRules& quote, std::size_t opened, std::size_t end) {
        const Specials& specials = SpecialsOf(quote);
        const std::size_t limit = end == kNone ? text_.size() : end;
        const std::size_t savedEnd = literalEnd_;
        literalEnd_ = limit;
        for (;;) {
            if (!byCharacter_) {
                const char* from = text_.data() + at_;
                // In bounded steps, so that a long literal is written as it is read.
                const char* stop =
                    FindSpecial(specials, from, text_.data() + std::min(limit, at_ + kFlushBytes));
                Plain(std::string_view(from, static_cast<std::size_t>(stop - from)));
                at_ = static_cast<std::size_t>(stop - text_.data());
                MaybeFlush();  // a literal may be as long as the whole script
            } else {
                while (at_ < limit) {
                    const std::size_t length =
                        CharacterLength(text_.substr(0, limit), at_, encoding_);
                    if (length == 1 && specials.is[Peek()]) {
                        break;
                    }
                    RefuseEndsLiteral(text_.substr(at_, length));
                    RawCharacter(text_.substr(at_, length));
                }
            }
            if (at_ < limit && !specials.is[Peek()]) {
                continue;  // the step ended inside a run
            }
            if (at_ >= limit) {
                if (end == kNone) {
                    Refuse(opened, RefusalKind::UnterminatedString);
                }
                literalEnd_ = savedEnd;
                return;
            }
            const unsigned char c = Peek();
            if (quote.quote != 0 && c == static_cast<unsigned char>(quote.quote)) {
                if (quote.doubledQuote && Peek(1) == c) {
                    EmitByte(static_cast<char>(c));
                    ++javaBytes_;
                    at_ += 2;
                    continue;
                }
                ++at_;
                literalEnd_ = savedEnd;
                return;
            }
            if (c == '\\' && quote.backslash) {
                if (Escape(quote, opened)) {
                    literalEnd_ = savedEnd;
                    return;
                }
                continue;
            }
            if (c == '\n' || (c == '\r' && rules_.carriageReturnEndsLines)) {
                if (!quote.multiline) {
                    Refuse(opened, RefusalKind::UnterminatedString);
                }
                if (at_ == heredocLineEnd_) {
                    Refuse(opened);  // a heredoc's body would start inside the literal
                }
                if (quote.normalisesLineEnds && c == '\r') {
                    EmitByte('\n');
                    at_ += Peek(1) == '\n' ? 2 : 1;
                    continue;
                }
                EmitByte(static_cast<char>(c));
                ++at_;
                continue;
            }
            if (Interpolates(quote.interpolation)) {
                Refuse(at_);
            }
            if (c == '%' && rules_.javaSource && Peek(1) == '\\' && Peek(2) == '>') {
                Emit("%>");  // the container's own quoting
                javaBytes_ += 2;
                at_ += 3;
                continue;
            }
            for (std::string_view outside : rules_.outsideLiterals) {
                if (ascii::StartsWith(Rest(), outside, true)) {
                    Refuse(at_);
                }
            }
            const std::size_t length =
                rules_.codePoints ? CharacterLength(text_.substr(0, limit), at_, encoding_) : 1;
            RefuseEndsLiteral(text_.substr(at_, length));
            RawCharacter(text_.substr(at_, length));
        }
    }

    void RefuseEndsLiteral(std::string_view character) const {
        for (const EncodedChar& e : rules_.endsLiteral) {
            if (!In(e).empty() && character == In(e)) {
                Refuse(at_);
            }
        }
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
                // "{$" starts an expression whatever follows.
                return c == '$' && (IsAlpha(next) || next == '_' || next == '{' || next >= 0x80 ||
                                    (at_ > 0 && ByteAt(at_ - 1) == '{'));
            case Interpolation::Perl:
                // Nearly everything after a "$" is some variable; "@" starts an array's name
                // ("'" is the old package separator).
                return c == '$' || (c == '@' && (IsAlpha(next) || IsDigit(next) || next == '_' ||
                                                 next == '{' || next == '$' || next == ':' ||
                                                 next == '\'' || next == '+' || next == '-'));
        }
        return false;
    }

    // A code point from an escape: a character in the languages that read characters, a byte
    // in the others.
    void Named(std::uint32_t code, std::size_t escape) {
        if (rules_.codePoints) {
            Character(code, escape);
            return;
        }
        if (code > 0xFF) {
            Refuse(escape, RefusalKind::NoSuchCharacter);
        }
        EmitByte(static_cast<char>(code));
    }

    // \u names a character; a language of bytes writes it in UTF-8 whatever its source is.
    void Unicode(std::uint32_t code, std::size_t escape) {
        if (rules_.codePoints) {
            Character(code, escape);
        } else if (!AppendUtf8(code, *out_)) {
            Refuse(escape, RefusalKind::NoSuchCharacter);
        }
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
    void ReadBraced(std::uint32_t& value, std::size_t escape, bool emptyIsZero = false) {
        std::size_t digits = 0;
        value = 0;
        bool tooLarge = false;
        while (HexValue(Peek()) >= 0) {
            value = value * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
            ++at_;
            if (++digits > 8 || value > 0x10FFFF) {
                tooLarge = true;
                value = 0x110000;
            }
        }
        if (!Eat("}") || (digits == 0 && !emptyIsZero)) {
            Refuse(escape, RefusalKind::BadEscape);
        }
        if (tooLarge) {
            Refuse(escape, RefusalKind::NoSuchCharacter);
        }
    }

    // Java reads \uHHHH (any number of u) before it lexes; the backslash is at `escape`.
    std::uint32_t JavaUnicode(std::size_t escape) {
        auto unit = [&] {
            while (Peek() == 'u') {
                ++at_;
            }
            std::uint32_t value = 0;
            if (!ReadHex(4, 4, value)) {
                Refuse(escape, RefusalKind::BadEscape);
            }
            return value;
        };
        std::uint32_t code = unit();
        if (code >= 0xD800 && code <= 0xDBFF && Peek() == '\\' && Peek(1) == 'u') {
            const std::size_t low = at_;
            ++at_;
            const std::uint32_t second = unit();
            if (second >= 0xDC00 && second <= 0xDFFF) {
                return 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
            }
            at_ = low;
        }
        if (IsSurrogate(code)) {
            Refuse(escape, RefusalKind::NoSuchCharacter);
        }
        return code;
    }

    // Gives true when the escape closed the literal (Java's \u0022).
    bool Escape(const QuoteRules& quote, std::size_t opened) {
        const std::size_t backslash = at_;
        ++at_;
        if (at_ >= literalEnd_) {
            if (literalEnd_ == text_.size()) {
                Refuse(opened, RefusalKind::UnterminatedString);
            }
            if (quote.unknown == UnknownEscape::Kept) {
                EmitByte('\\');
            }
            return false;
        }
        if (rules_.javaSource && Peek() == 'u') {
            const std::uint32_t code = JavaUnicode(backslash);
            if (code == static_cast<unsigned char>(quote.quote)) {
                return true;
            }
            if (code == '\n' || code == '\r') {
                Refuse(opened, RefusalKind::UnterminatedString);
            }
            if (code == '\\') {
                return EscapeAfterBackslash(quote, backslash, false);
            }
            Character(code, backslash);
            return false;
        }
        return EscapeAfterBackslash(quote, backslash, true);
    }

    bool EscapeAfterBackslash(const QuoteRules& quote, std::size_t backslash, bool unicode) {
        if (AtEnd()) {
            Refuse(backslash, RefusalKind::UnterminatedString);
        }
        if (quote.backslashJoinsLines) {
            if (const std::size_t end = LineEndAt(at_)) {
                at_ += end;
                return false;
            }
        }
        const char e = static_cast<char>(Peek());
        if (quote.zeroBeforeDigitRefused && e == '0' && IsDigit(Peek(1))) {
            Refuse(backslash, RefusalKind::BadEscape);
        }
        if (const short simple = SpecialsOf(quote).simpleEscape[static_cast<unsigned char>(e)];
            simple >= 0) {
            EmitByte(static_cast<char>(simple));
            ++javaBytes_;
            ++at_;
            return false;
        }
        if (quote.refusedEscapes.find(e) != kNone) {
            Refuse(backslash, quote.interpolation == Interpolation::Perl ? RefusalKind::NotLiteral
                                                                         : RefusalKind::BadEscape);
        }
        if (e == 'x' && quote.hex != HexEscape::None) {
            ++at_;
            std::uint32_t value = 0;
            switch (quote.hex) {
                case HexEscape::TwoDigits:
                    if (!ReadHex(2, 2, value)) {
                        Refuse(backslash, RefusalKind::BadEscape);
                    }
                    Named(value, backslash);
                    return false;
                case HexEscape::UpToTwo:
                    if (!ReadHex(1, 2, value)) {
                        at_ = backslash + 1;
                        return Unknown(quote);
                    }
                    Named(value, backslash);
                    return false;
                case HexEscape::UpToTwoOrBraced:
                    if (Eat("{")) {
                        ReadBraced(value, backslash, true);
                    } else {
                        ReadHex(0, 2, value);
                    }
                    Named(value, backslash);
                    return false;
                case HexEscape::None:
                    break;
            }
        }
        if (e == 'u' && unicode && (quote.unicodeFour || quote.unicodeBraced)) {
            ++at_;
            std::uint32_t value = 0;
            if (quote.unicodeBraced && Eat("{")) {
                ReadBraced(value, backslash);
                if (IsSurrogate(value)) {
                    Refuse(backslash, RefusalKind::NoSuchCharacter);
                }
                Unicode(value, backslash);
                return false;
            }
            if (!quote.unicodeFour) {
                at_ = backslash + 1;
                return Unknown(quote);
            }
            if (!ReadHex(4, 4, value)) {
                Refuse(backslash, RefusalKind::BadEscape);
            }
            if (value >= 0xD800 && value <= 0xDBFF) {
                std::uint32_t low = 0;
                if (!Eat("\\u") || !ReadHex(4, 4, low) || low < 0xDC00 || low > 0xDFFF) {
                    Refuse(backslash, RefusalKind::NoSuchCharacter);  // a lone surrogate
                }
                value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
            } else if (IsSurrogate(value)) {
                Refuse(backslash, RefusalKind::NoSuchCharacter);
            }
            Unicode(value, backslash);
            return false;
        }
        if (e >= '0' && e <= '7' && quote.octal != OctalEscape::None) {
            const std::size_t most = quote.octal == OctalEscape::Greedy || e <= '3' ? 3 : 2;
            std::uint32_t value = 0;
            for (std::size_t digits = 0; digits < most && Peek() >= '0' && Peek() <= '7';
                 ++digits) {
                value = value * 8 + (Peek() - '0');
                ++at_;
            }
            Named(value, backslash);
            return false;
        }
        if (quote.unknown == UnknownEscape::Refused) {
            Refuse(backslash, RefusalKind::BadEscape);
        }
        return Unknown(quote);
    }

    // The backslash is at at_ - 1.
    bool Unknown(const QuoteRules& quote) {
        switch (quote.unknown) {
            case UnknownEscape::Refused:
                Refuse(at_ - 1, RefusalKind::BadEscape);
            case UnknownEscape::Kept:
                EmitByte('\\');
                ++javaBytes_;
                // The character after it is read again on its own: it may be a quote.
                return false;
            case UnknownEscape::Dropped:
                break;
        }
        const std::size_t length =
            rules_.codePoints ? CharacterLength(text_.substr(0, literalEnd_), at_, encoding_) : 1;
        const std::string_view character = text_.substr(at_, length);
        if (std::ranges::any_of(rules_.lineContinuations,
                                [&](const EncodedChar& e) { return In(e) == character; })) {
            at_ += length;
            return false;
        }
        if (character == "\r" && Peek(1) == '\n') {
            RawCharacter("\r\n");
            return false;
        }
        RawCharacter(character);
        return false;
    }

    // Heredocs.
    struct Line {
        std::size_t start;
        std::size_t end;    // before its line end
        std::size_t after;  // after its line end
    };

    Line LineAt(std::size_t start) const {
        const std::size_t end = LineEndFrom(start);
        return {start, end, end + LineEndAt(end)};
    }

    // The body's lines, each without the indentation, through the quote's rules.
    void HeredocBody(const QuoteRules& quote, std::size_t opened, std::size_t from, std::size_t to,
                     std::string_view indentation, bool dropsCrBeforeLf = false) {
        const std::size_t saved = at_;
        if (dropsCrBeforeLf) {
            // Perl reads a CR LF in a heredoc as LF.
            for (std::size_t start = from; start < to;) {
                const Line line = LineAt(start);
                const std::size_t after = std::min(line.after, to);
                std::size_t cr = text_.find("\r\n", start);
                at_ = start;
                if (!indentation.empty() && line.end > start && !Eat(indentation)) {
                    Refuse(start);  // less indented than its end
                }
                if (cr != kNone && cr + 2 <= after) {
                    Literal(quote, opened, cr);
                    at_ = cr + 1;
                }
                Literal(quote, opened, after);
                start = after;
            }
        } else if (indentation.empty()) {
            at_ = from;
            Literal(quote, opened, to);
        } else {
            for (std::size_t start = from; start < to;) {
                const Line line = LineAt(start);
                at_ = start;
                if (line.end > start && !Eat(indentation)) {
                    Refuse(start);  // less indented than its end
                }
                Literal(quote, opened, std::min(line.after, to));
                start = line.after;
            }
        }
        at_ = saved;
    }

    // print <<"END"; <<'END', <<END and <<~END: the body follows the line.
    bool PerlHeredoc() {
        const std::size_t start = at_;
        at_ += 2;
        const bool indented = Eat("~");
        char quote = 0;
        std::string_view tag;
        if (Peek() == '"' || Peek() == '\'') {
            quote = static_cast<char>(Peek());
            const std::size_t close = text_.find(quote, at_ + 1);
            if (close == kNone || LineEndFrom(at_ + 1) < close) {
                Refuse(start, RefusalKind::UnterminatedString);
            }
            tag = text_.substr(at_ + 1, close - at_ - 1);
            at_ = close + 1;
        } else if (IsAlpha(Peek()) || Peek() == '_') {
            const std::size_t name = at_;
            while (IsNameChar(Peek()) && Peek() != '$') {
                ++at_;
            }
            tag = text_.substr(name, at_ - name);
        } else {
            at_ = start;
            return false;
        }
        std::size_t body = heredocBodyEnd_;
        if (heredocLineEnd_ == kNone) {
            heredocLineEnd_ = text_.find('\n', at_);
            if (heredocLineEnd_ == kNone) {
                Refuse(start, RefusalKind::UnterminatedString);
            }
            body = heredocLineEnd_ + 1;
        }
        // Perl's lines end at LF, a CR before it dropped: "END\r\n" ends the body too.
        for (std::size_t lineStart = body; lineStart < text_.size();) {
            std::size_t lineEnd = text_.find('\n', lineStart);
            const std::size_t after = lineEnd == kNone ? text_.size() : lineEnd + 1;
            lineEnd = lineEnd == kNone ? text_.size() : lineEnd;
            if (lineEnd > lineStart && lineEnd < text_.size() && text_[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            std::size_t content = lineStart;
            if (indented) {
                while (content < lineEnd && (text_[content] == ' ' || text_[content] == '\t')) {
                    ++content;
                }
            }
            if (text_.substr(content, lineEnd - content) == tag) {
                HeredocBody(rules_.heredocQuotes[quote == '\'' ? 0 : 1], start, body, lineStart,
                            text_.substr(lineStart, content - lineStart), true);
                heredocBodyEnd_ = after;
                return true;
            }
            lineStart = after;
        }
        Refuse(start, RefusalKind::UnterminatedString);
    }

    // echo <<<END, <<<"END" and <<<'END': the body starts on the next line and ends before the
    // line of the marker, whose indentation every line loses.
    bool PhpHeredoc() {
        const std::size_t start = at_;
        if (!Eat("<<<")) {
            return false;
        }
        while (IsBlank(Peek())) {
            ++at_;
        }
        const char quote = Peek() == '"' || Peek() == '\'' ? static_cast<char>(Peek()) : 0;
        at_ += quote != 0 ? 1 : 0;
        const std::size_t name = at_;
        while (IsNameChar(Peek()) && Peek() != '$') {
            ++at_;
        }
        const std::string_view tag = text_.substr(name, at_ - name);
        if (tag.empty() || IsDigit(static_cast<unsigned char>(tag.front())) ||
            (quote != 0 && !Eat(std::string_view(&quote, 1)))) {
            Refuse(start);
        }
        const std::size_t opening = LineEndAt(at_);
        if (opening == 0) {
            Refuse(at_);
        }
        const std::size_t body = at_ + opening;
        for (std::size_t lineStart = body; lineStart < text_.size();) {
            const Line line = LineAt(lineStart);
            std::size_t content = lineStart;
            while (content < line.end && (text_[content] == ' ' || text_[content] == '\t')) {
                ++content;
            }
            if (text_.substr(content).starts_with(tag) &&
                !IsNameChar(ByteAt(content + tag.size()))) {
                // The line end before the marker's line is not part of the text.
                std::size_t textEnd = lineStart;
                if (textEnd > body) {
                    textEnd -= textEnd - 1 > body && text_[textEnd - 1] == '\n' &&
                                       text_[textEnd - 2] == '\r'
                                   ? 2
                                   : 1;
                }
                HeredocBody(rules_.heredocQuotes[quote == '\'' ? 0 : 1], start, body, textEnd,
                            text_.substr(lineStart, content - lineStart));
                at_ = content + tag.size();
                return true;
            }
            if (line.after == line.end) {
                break;
            }
            lineStart = line.after;
        }
        Refuse(start, RefusalKind::UnterminatedString);
    }

    // Variables.
    std::size_t VariableName() {
        const std::size_t start = at_;
        if (rules_.sigil != 0) {
            if (Peek() != static_cast<unsigned char>(rules_.sigil) ||
                !(IsAlpha(Peek(1)) || Peek(1) == '_')) {
                return kNone;
            }
            ++at_;
        } else if (!(IsAlpha(Peek()) || Peek() == '_' || Peek() == '$') ||
                   rules_.declarations.empty()) {
            return kNone;
        }
        while (IsNameChar(Peek()) && !(rules_.sigil != 0 && Peek() == '$')) {
            ++at_;
        }
        return start;
    }

    Variable* Find(std::string_view name) {
        if (keepCode_) {
            return nullptr;  // its assignments stay code, and so do its uses
        }
        for (Variable& variable : variables_) {
            if (variable.name == name) {
                return &variable;
            }
        }
        return nullptr;
    }

    // [declaration] name = expression, name += expression; Perl's chomp(my $x = ...) and
    // chomp($x). When replaying, the expression is written; otherwise only checked and kept.
    bool Assignment(const Variable* replaying) {
        const std::size_t start = at_;
        const bool chomp = rules_.perlFile && EatName("chomp");
        bool parenthesis = false;
        if (chomp) {
            SkipSpace();
            parenthesis = Eat("(");
            SkipSpace();
        }
        for (std::string_view declaration : rules_.declarations) {
            if (EatName(declaration)) {
                SkipSpace();
                break;
            }
        }
        const std::size_t nameAt = VariableName();
        if (nameAt == kNone) {
            if (chomp || at_ != start) {
                Refuse(at_);
            }
            return false;
        }
        const std::string_view name = text_.substr(nameAt, at_ - nameAt);
        SkipSpace(!Vb());
        Variable* variable = Find(name);
        if (chomp && (Peek() == ')' || Peek() == ';')) {
            if (variable == nullptr) {
                Refuse(nameAt);
            }
            if (parenthesis && !Eat(")")) {
                Refuse(at_);
            }
            variable->chomped = true;
            return true;
        }
        const bool append = !rules_.appendOperator.empty() && Eat(rules_.appendOperator);
        if (!append && !(Peek() == '=' && Peek(1) != '=')) {
            Refuse(nameAt);
        }
        at_ += append ? 0 : 1;
        if (replaying == nullptr) {
            if (variable == nullptr) {
                if (append) {
                    Refuse(nameAt);
                }
                variables_.push_back({std::string(name), {}, false});
                variable = &variables_.back();
            }
            if (append && variable->chomped) {
                Refuse(nameAt);
            }
            if (!append) {
                variable->statements.clear();
                variable->chomped = false;
            }
        }
        // Checked without writing, and without other variables, whose value may change.
        std::string* const out = out_;
        if (replaying == nullptr) {
            out_ = &scratch_;
        }
        ++assigning_;
        Expression();
        --assigning_;
        out_ = out;
        scratch_.clear();
        if (chomp) {
            SkipSpace();
            if (parenthesis && !Eat(")")) {
                Refuse(at_);
            }
        }
        if (replaying == nullptr) {
            variable->chomped = variable->chomped || chomp;
            variable->statements.emplace_back(start, at_);
        }
        return true;
    }

    bool VariableItem() {
        const std::size_t start = at_;
        if (VariableName() == kNone) {
            return false;
        }
        Variable* variable = Find(text_.substr(start, at_ - start));
        if (variable == nullptr || assigning_ > 0) {
            Refuse(start);
        }
        const std::size_t after = at_;
        const std::size_t lineEnd = std::exchange(heredocLineEnd_, kNone);
        const std::size_t bodyEnd = heredocBodyEnd_;
        const std::size_t before = out_->size();
        holdLastByte_ += variable->chomped ? 1 : 0;
        for (const auto& [from, to] : variable->statements) {
            at_ = from;
            Assignment(variable);
            heredocLineEnd_ = kNone;
            MaybeFlush();
            (void)to;
        }
        holdLastByte_ -= variable->chomped ? 1 : 0;
        if (variable->chomped && out_->size() > before && out_->back() == '\n') {
            out_->pop_back();
        }
        at_ = after;
        heredocLineEnd_ = lineEnd;
        heredocBodyEnd_ = bodyEnd;
        return true;
    }

    // Perl.
    void Shebang() {
        const std::size_t end = LineEndFrom(at_);
        if (rules_.perlFile) {
            const std::string_view line = text_.substr(at_, end - at_);
            std::size_t at = line.find("perl");
            while (at != kNone && at < line.size()) {
                at = line.find_first_of(" \t", at);
                if (at == kNone) {
                    break;
                }
                at = line.find_first_not_of(" \t", at);
                if (at == kNone || line[at] != '-') {
                    break;
                }
                for (std::size_t i = at + 1; i < line.size() && IsAlpha(line[i]); ++i) {
                    const char s = line[i];
                    if (s == 'l' && !IsDigit(ByteAt(at_ + i + 1))) {
                        perlLineEnd_ = "\n";  // $\ after every print
                    } else if (std::string_view("wWXTt").find(s) == kNone) {
                        Refuse(at_ + at);  // -n, -p, -i, -a ... read input or change the file
                    }
                }
            }
            return;  // the rest of the line is a comment
        }
        // Php and node skip the line, Php its line end too.
        at_ = end + (rules_.blockClose == "?>" ? LineEndAt(end) : 0);
    }

    // POD and the end of the code, at the start of a line.
    void PerlLineStart() {
        for (;;) {
            if (Peek() == '=' && IsAlpha(Peek(1))) {
                std::size_t line = at_;
                for (;;) {
                    const Line current = LineAt(line);
                    if (text_.substr(line).starts_with("=cut") && !IsAlpha(ByteAt(line + 4))) {
                        at_ = current.after;
                        break;
                    }
                    if (current.after == current.end) {
                        at_ = text_.size();
                        return;
                    }
                    line = current.after;
                }
                continue;
            }
            if ((Rest().starts_with("__END__") || Rest().starts_with("__DATA__")) &&
                !IsNameChar(Peek(Rest().starts_with("__END__") ? 7 : 8))) {
                at_ = text_.size();
            }
            return;
        }
    }

    // use and no, exit, a final 1;, binmode STDOUT and $| = 1.
    bool PerlBoilerplate() {
        const std::size_t start = at_;
        if (EatName("use") || EatName("no")) {
            const std::size_t end = text_.find(';', at_);
            const std::size_t brace = text_.find('{', at_);
            if (end == kNone || brace < end) {
                Refuse(start);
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

    std::string_view text_;
    const ScriptForm& form_;
    const LiteralRules& rules_;
    LineEncoding encoding_;
    CharacterWriter write_;
    const ReverseSink& sink_;
    scan::Level level_;
    bool byCharacter_;
    bool keepCode_;
    bool inCode_ = false;      // the template is in a block of code
    bool afterClose_ = false;  // right after a close marker
    std::string tail_;         // the last bytes of text written, where a marker could start
    std::span<const EncodedChar> extraLineEnds_;
    scan::Wanted markerStarts_;
    std::vector<Specials> specials_;
    std::array<bool, 256> mayStartSpace_{};  // the first bytes of blanks, line ends, comments

    std::size_t at_ = 0;
    std::size_t literalEnd_ = kNone;
    bool lineStart_ = true;
    bool trimWhitespace_ = false;  // by a Jsp page directive
    bool afterMarker_ = true;
    std::size_t heredocLineEnd_ = kNone;
    std::size_t heredocBodyEnd_ = kNone;
    std::string_view perlLineEnd_;
    std::size_t javaBytes_ = 0;
    std::size_t javaDepth_ = 0;
    std::vector<Variable> variables_;
    int assigning_ = 0;
    int holdLastByte_ = 0;

    std::string text_out_;
    std::string scratch_;
    std::string* out_ = &text_out_;
};

}  // namespace

bool CanKeepCode(const ScriptForm& form) {
    return !LiteralRulesFor(form).textMarkers.empty();
}

std::string KeptFormNames() {
    std::vector<std::string_view> names;
    for (const ScriptForm& form : ScriptForms()) {
        if (CanKeepCode(form)) {
            names.push_back(form.plainName);
        }
    }
    return JoinedNames(names);
}

std::string NoTemplateMessage(const ScriptForm& form) {
    return "only " + KeptFormNames() + " scripts can be kept as templates; this one is " +
           std::string(form.plainName);
}

std::optional<ReverseError> ReverseScript(std::string_view script, const ScriptForm*& form,
                                          LineEncoding encoding, CharacterWriter writeCharacter,
                                          const ReverseSink& sink, ReverseMode mode) {
    if (writeCharacter == nullptr) {
        writeCharacter = encoding == LineEncoding::Gb18030       ? AppendGb18030
                         : encoding == LineEncoding::Windows1252 ? AppendWindows1252
                                                                 : AppendUtf8;
    }
    if (form == nullptr) {
        form = RecogniseForm(script);
    }
    if (form == nullptr) {
        std::size_t first = script.starts_with(kUtf8Mark) ? kUtf8Mark.size() : 0;
        first = std::min(script.find_first_not_of(" \t\v\f\r\n", first), script.size());
        return RefusalAt(script, first, RefusalKind::NotLiteral, encoding);
    }
    if (mode == ReverseMode::KeepCode && !CanKeepCode(*form)) {
        throw std::logic_error("no template form: " + std::string(form->name));
    }
    Reverser reverser(script, *form, encoding, writeCharacter, sink, mode);
    try {
        reverser.Run();
    } catch (const Refused& refused) {
        std::string none;
        return RefusalAt(script, refused.offset, refused.kind, encoding, [&](std::size_t read) {
            if (sink) {
                sink(none, read);
            }
        });
    }
    return std::nullopt;
}

ReversedText ReverseText(std::string_view script, const ScriptForm* form, LineEncoding encoding,
                         CharacterWriter writeCharacter, ReverseMode mode) {
    ReversedText result;
    const ReverseSink keep = [&](std::string& written, std::size_t) {
        result.text.append(written);
        written.clear();
    };
    result.error = ReverseScript(script, form, encoding, writeCharacter, keep, mode);
    if (result.error) {
        result.text.clear();
    }
    result.form = form;
    return result;
}

}  // namespace tarnwick

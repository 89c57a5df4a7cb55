/*
 * Turns a script's code blocks into a template's: a print of literals becomes page text, a printed
 * expression an echo tag, and the rest stays code. KeptMarker hands a block to KeptCode or
 * KeptEchoBlock; these gather a statement's arguments as pieces with KeptArgument and write them
 * with KeptPieces once the whole is understood, or else copy the source. inCode_ and afterClose_
 * tell how the output stands, and tail_ holds its last text, so that two texts put side by side
 * open no marker. What may run code while a value is printed is gathered once, by
 * NoteWhatRunsCode.
 */
#include "conversion/reverse/reverser.h"

#include <array>
#include <optional>
#include <tuple>

#include "conversion/directive_text.h"
#include "conversion/reverse/java_source.h"

namespace tarnwick::reverse {
namespace {

// Given to the reversers that PhpInterpolated makes for parts of a string; their text is taken
// from out_ instead.
const ReverseSink kNoSink;

}  // namespace

// Opens a block unless one is open, so that statements in a row share one. The blank keeps the tag
// apart from the code's first word, and is left out where the code brings its own. tail_ is
// emptied because text before the block no longer touches what comes after it.
void Reverser::OpenCode(std::string_view next) {
    if (!inCode_) {
        Emit(rules_.blockOpen);
        if (next.empty() || !IsSpace(static_cast<unsigned char>(next.front()))) {
            EmitByte(' ');
        }
        inCode_ = true;
        tail_.clear();
    }
}

// Does nothing with no block open, so callers need not ask first. An empty out_ does not show
// which byte was written last, so a blank goes before the tag then too.
void Reverser::CloseCode() {
    if (inCode_) {
        if (out_->empty() || !IsSpace(static_cast<unsigned char>(out_->back()))) {
            EmitByte(' ');
        }
        Emit(rules_.blockClose);
        inCode_ = false;
        afterClose_ = true;
    }
}

void Reverser::KeptCodeText(std::string_view code) {
    OpenCode(code);
    Emit(code);
}

// What SkipSpace passed may hold comments, and these are kept as code, opening a block if need be.
// Bare whitespace is kept inside an open block and dropped outside one, where it would otherwise
// become page text or open a block for nothing.
void Reverser::KeptSpace(std::size_t from, std::size_t to) {
    const std::string_view space = text_.substr(from, to - from);
    if (space.find_first_not_of(" \t\v\f\r\n") != kNone) {
        KeptCodeText(space);
    } else if (inCode_) {
        Emit(space);
    }
}

// Empty where the language has no echo marker.
std::string_view Reverser::EchoOpen() const {
    for (const TextMarker& marker : rules_.textMarkers) {
        if (marker.action == TextAction::Echo) {
            return marker.open;
        }
    }
    return {};
}

// Takes an expression as it stands in the source. The tail is emptied since the tag now parts the
// text before it from the text after it.
void Reverser::KeptEcho(std::string_view expression) {
    CloseCode();
    Emit(EchoOpen());
    EmitByte(' ');
    Emit(expression);
    EmitByte(' ');
    Emit(rules_.blockClose);
    afterClose_ = true;
    tail_.clear();
}

// One character as a literal in the language's first kind of quotes. A double quote comes out as
// four quotes in a row where quotes are doubled, and as a backslash and a quote between two quotes
// where they are not; a backslash is doubled where it escapes.
std::string Reverser::Quoted(char c) const {
    const QuoteRules& quote = rules_.quotes.front();
    std::string literal(1, quote.quote);
    if (c == quote.quote || (c == '\\' && quote.backslash)) {
        literal += quote.doubledQuote ? c : '\\';
    }
    literal += c;
    literal += quote.quote;
    return literal;
}

// Whether a marker or a tag opener stands at `at`, in upper or lower case. With `partial`, an
// opener that the text's end cuts short counts too, since the text written next could complete it:
// for the opener "<%", a last "<" is enough. Openers of up to `longer` bytes are passed over, as
// they would end before the bytes that the caller asks about.
bool Reverser::OpensAt(std::string_view text, std::size_t at, bool partial,
                       std::size_t longer) const {
    const auto opens = [&](std::string_view open) {
        const std::string_view rest = text.substr(at);
        if (open.size() <= longer) {
            return false;
        }
        if (rest.size() >= open.size()) {
            return ascii::StartsWith(rest, open, true);
        }
        return partial && ascii::StartsWith(open, rest, true);
    };
    return std::ranges::any_of(rules_.textMarkers,
                               [&](const TextMarker& marker) { return opens(marker.open); }) ||
           std::ranges::any_of(tagOpeners_, opens);
}

// Whether an opener would start in the text already written and end in `text`. After a tail "a<",
// a text "%=" gives the joined "<%=" at one byte back, where an opener "<%" is longer than that
// one byte and so counts. It relies on tail_ holding at most eight bytes, which KeptText sees to;
// a longer one would overrun `joined`.
bool Reverser::OpensAcross(std::string_view text, bool literal) const {
    std::array<char, 16> joined{};  // the tail's last eight bytes and the text's first eight
    const std::string_view start = text.substr(0, 8);
    // A marker that the page's own text opens and goes on with was the same in the script.
    const std::size_t ownBack = literal ? 0 : std::min(tailFromPage_, tail_.size());
    // If the tail's last three bytes are the page's own and so is `text`, the first start tried is
    // four bytes back; for a literal it is one byte back.
    for (std::size_t back = ownBack + 1; back <= tail_.size(); ++back) {
        const char first = tail_[tail_.size() - back];
        if (!mayOpenMarker_[static_cast<unsigned char>(first)]) {
            continue;
        }
        std::ranges::copy(std::string_view(tail_).substr(tail_.size() - back), joined.begin());
        std::ranges::copy(start, joined.begin() + static_cast<std::ptrdiff_t>(back));
        if (OpensAt(std::string_view(joined.data(), back + start.size()), 0, false, back)) {
            return true;
        }
    }
    return false;
}

// Gives the next place worth asking OpensAt about, or text.size() if there is none. It may name
// places where nothing opens, but must not miss one: KeptText writes what lies between without a
// look.
std::size_t Reverser::MayOpenFrom(std::string_view text, std::size_t from) const {
    if (mayOpenMarkerBytes_.count == 0) {  // too many to search for at once
        while (from < text.size() && !mayOpenMarker_[static_cast<unsigned char>(text[from])]) {
            ++from;
        }
        return from;
    }
    // FindPair also stops at a first byte that ends the text, which OpensAt needs in order to see
    // an opener cut short there.
    const char* end = text.data() + text.size();
    // Where every marker's second byte is known, only a first byte followed by one may open.
    return static_cast<std::size_t>(
        (markerSecondBytes_.count > 0
             ? FindPair(text.data() + from, end, mayOpenMarkerBytes_, markerSecondBytes_, level_)
             : scan::Find(text.data() + from, end, mayOpenMarkerBytes_, level_)) -
        text.data());
}

// Writes text so that no marker opens in it that the script did not have. Where one would, its
// first character goes out as an echoed literal and the rest follows as text: for an opener "<%",
// the literal "a<%b" becomes "a", an echo of "<", and "%b". The page's own text is checked just
// where it meets the text before it. Empty text writes nothing and leaves an open block open.
void Reverser::KeptText(std::string_view text, bool literal) {
    while (!text.empty()) {
        CloseCode();
        if (afterClose_ && rules_.closeTakesLineEnd && (text[0] == '\n' || text[0] == '\r')) {
            EmitByte('\n');  // for the one that the closing tag takes
        }
        afterClose_ = false;
        std::size_t escape = OpensAcross(text, literal) ? 0 : kNone;
        if (literal && escape == kNone) {
            // Searched again from the next byte after each false candidate; the first real opener
            // ends the plain part.
            for (std::size_t at = MayOpenFrom(text, 0); at < text.size();
                 at = MayOpenFrom(text, at + 1)) {
                if (OpensAt(text, at, true)) {
                    escape = at;
                    break;
                }
            }
        }
        const std::string_view plain = text.substr(0, std::min(escape, text.size()));
        Emit(plain);
        // The tail is joined over several calls, so an opener that comes in small pieces is still
        // seen when its last byte arrives.
        tail_.append(plain.substr(plain.size() - std::min<std::size_t>(plain.size(), 8)));
        tail_.erase(0, tail_.size() > 8 ? tail_.size() - 8 : 0);
        // How many bytes at the tail's end are the page's own, up to eight; a literal sets it back
        // to none.
        tailFromPage_ = literal ? 0 : std::min<std::size_t>(tailFromPage_ + plain.size(), 8);
        if (escape == kNone) {
            return;
        }
        KeptEcho(Quoted(text[escape]));
        // The loop goes on behind the echoed character. KeptEcho has emptied the tail and set
        // afterClose_, so a line end that comes next is written twice where the closing tag takes
        // one.
        text.remove_prefix(escape + 1);
    }
}

// `opened` is where the marker starts, and at_ stands past its opener. False means that this
// marker is not dealt with here and nothing was written.
bool Reverser::KeptMarker(const TextMarker& marker, std::size_t opened) {
    // These are copied whole with their closing marker, so nothing inside them is read as text or
    // code.
    if (marker.action == TextAction::Skip || marker.action == TextAction::Directive ||
        (marker.action == TextAction::Refuse && marker.kept && !marker.close.empty())) {
        const auto passed = [this](std::size_t offset) { Passed(offset); };
        const std::size_t close = directive::FindPassing(text_, marker.close, at_, passed);
        if (close == kNone) {
            Refuse(opened, RefusalKind::UnclosedComment);
        }
        const std::size_t end = close + marker.close.size();
        CloseCode();
        afterClose_ = false;
        // In pieces, as read: a declaration may be nearly the whole script.
        for (at_ = opened; at_ < end;) {
            const std::size_t to = std::min(end, at_ + kFlushBytes);
            Emit(text_.substr(at_, to - at_));
            at_ = to;
            // A flush is right only for the script's own output; while out_ points at a piece's
            // string, the text has to stay there.
            if (out_ == &text_out_ && text_out_.size() >= kFlushBytes) {
                Flush(true);
            }
        }
        // The copy ends in a complete closing marker, so no opener can begin in it and go on after
        // it.
        tail_.clear();
        return true;
    }
    // Just the opener is written, as the page's own text; what follows it is read on from at_.
    if (marker.action == TextAction::Writes || marker.action == TextAction::Expression ||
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

// Reads a block statement by statement until its closing tag. Each round passes whitespace and
// comments, then tries the next statement as a print, and copies it as code if it is none. A block
// is opened in the output when the first code to keep arrives, so one that holds nothing but
// prints leaves no empty block behind.
void Reverser::KeptCode(std::size_t opened) {
    // The page's text on either side of the block was not side by side in the script, even
    // where the block writes nothing.
    tailFromPage_ = 0;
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
        SkipSpace(LineEnds());
        KeptSpace(space, at_);
        // A script may end inside a block only where the closing tag takes a line end; in the
        // other languages the block is unclosed.
        if (AtEnd()) {
            if (!rules_.closeTakesLineEnd) {
                Refuse(opened, RefusalKind::UnclosedComment);
            }
            return;
        }
        // Here a line end is a token that ends statements, so it has to be kept between two that
        // stay code.
        if (const std::size_t end = rules_.lineEndEndsStatements ? LineEndAt(at_) : 0) {
            KeptSpace(at_, at_ + end);
            at_ += end;
            continue;
        }
        if (At(rules_.blockClose)) {
            const std::size_t close = at_;
            // With no block open in the output, the closing tag is dropped together with the line
            // end it takes, as neither wrote anything in the script. afterClose_ then stays as the
            // last echo left it.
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
        // Both attempts may move at_ before they fail, but they write nothing until the statement
        // is known to be a print, so going back to `start` is enough to read it again as code.
        const std::size_t start = at_;
        if (!trimWhitespace_ && (FastKeptPrint() || KeptPrint())) {
            continue;
        }
        at_ = start;
        if (!CopyStatement() && AtEnd() && rules_.closeTakesLineEnd) {
            // The close tag the template adds would end it: the script does not parse.
            Refuse(start, RefusalKind::WouldNotRun);
        }
        KeptCodeText(text_.substr(start, at_ - start));
    }
}

// Splits an echo block into text and smaller echoes, so that one of "a" joined to a name becomes
// the text a and an echo of the name. If a part is not understood, or whitespace is trimmed, the
// block is copied as it stands.
void Reverser::KeptEchoBlock(std::size_t opened) {
    std::vector<Piece> pieces;
    bool split = !trimWhitespace_;
    do {
        split = split && KeptArgument(pieces);
    } while (split && rules_.printers.front().takesList && Eat(","));
    // Blanks after the semicolon are passed too, so that the closing tag must be next: code after
    // it makes the block one to copy.
    SkipSpace(LineEnds());
    if (split && rules_.echoTakesSemicolon && Eat(";")) {
        SkipSpace();
    }
    if (split && At(rules_.blockClose)) {
        EatClose();
        KeptPieces(pieces);
        return;
    }
    // The attempt to split has moved at_, and the copy must start with the opener. The first
    // closing tag found from there ends the block, even one that stands in a string.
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

// Whether this text, put after the tail, completes something that the server would take for a
// control of its own. What lay wholly in the tail is not counted again: something of the match
// must come from `text`.
bool Reverser::MakesServerTag(std::string_view text) const {
    std::string joined = tail_;
    joined += text;
    // "runat" has five letters, so a match that reaches the new text starts at most four bytes
    // before it: a tail "div runa" and a text "t=" are searched from 4 and match there.
    const std::size_t ownFrom = tail_.size();
    if (ascii::FindIgnoringCase(joined, "runat", ownFrom >= 4 ? ownFrom - 4 : 0) != kNone) {
        return true;
    }
    const auto nameByte = [](unsigned char c) { return IsNameChar(c) || c == '-' || c == '.'; };
    if (text.starts_with(':') && tail_.size() == 8 &&
        std::ranges::all_of(tail_, [&](char c) { return nameByte(c); })) {
        return true;  // a name longer than the tail: where it starts is no longer known
    }
    // <asp:Label>, </uc:Menu>: a control by its prefix.
    for (std::size_t at = joined.find('<'); at != kNone; at = joined.find('<', at + 1)) {
        std::size_t name = at + 1 + (at + 1 < joined.size() && joined[at + 1] == '/' ? 1 : 0);
        if (name >= joined.size() || !IsAlpha(static_cast<unsigned char>(joined[name]))) {
            continue;
        }
        while (name < joined.size() && nameByte(static_cast<unsigned char>(joined[name]))) {
            ++name;
        }
        // For a tail "<asp" and a text ":Label", the name ends at 4, which is where the new text
        // starts, so the colon counts. A colon before that place was judged with the text that
        // brought it.
        if (name < joined.size() && joined[name] == ':' && name >= ownFrom) {
            return true;
        }
    }
    return false;
}

// Literals are written from their decoded text, code from its source between `from` and `to`.
void Reverser::KeptPieces(const std::vector<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        // A server element in printed text would run in the template: ASP.NET reads
        // runat="server" and prefixed controls wherever they stand, not only in the page's text.
        if (piece.literal && rules_.serverElementsRefused && MakesServerTag(piece.text)) {
            Refuse(piece.from, RefusalKind::NotModelled);
        }
        if (piece.literal) {
            KeptText(piece.text, true);
        } else {
            KeptEcho(ascii::Trimmed(text_.substr(piece.from, piece.to - piece.from)));
        }
    }
}

// Reads one print statement to its end and writes it as text and echoes. On false nothing has been
// written, but at_ may have moved, and the caller sets it back.
bool Reverser::KeptPrint() {
    const Printer* printer = EatPrinter();
    if (printer == nullptr) {
        return false;
    }
    // Up to its end, a comment that is a statement of its own cannot follow unseparated.
    struct Open {
        bool& open;
        ~Open() { open = false; }
    } const open{statementOpen_ = true};
    SkipSpace(LineEnds());
    // Only a parenthesis that the printer needs is taken as the call's. Another one belongs to the
    // argument, where KeptArgument looks inside it: in print ("a") . "b" it closes before the
    // argument does.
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
    SkipSpace(LineEnds());
    if (call && !Eat(")")) {
        return false;
    }
    SkipSpace(LineEnds());
    // The closing tag and a line end are seen but not passed, because KeptCode has to handle them;
    // a semicolon or separator is eaten, as text needs none.
    if (!((rules_.semicolonEnds && Eat(";")) ||
          (!rules_.closeNeedsSemicolon && At(rules_.blockClose)) ||
          (rules_.lineEndEndsStatements &&
           (AtEnd() || LineEndAt(at_) != 0 ||
            Eat(std::string_view(&rules_.statementSeparator, 1)))))) {
        return false;
    }
    // Such a printer may write a number as the character it stands for, where an echo would write
    // its digits, so the statement is split only if its pieces are all literals.
    const bool dynamic =
        std::ranges::any_of(pieces, [](const Piece& piece) { return !piece.literal; });
    if (printer->numbersAreCodes && dynamic) {
        return false;
    }
    // What the printer adds goes through the same path as the literals, so that an opener formed
    // across the two is seen.
    pieces.push_back({at_, at_, true, std::string(printer->writesAfter)});
    KeptPieces(pieces);
    return true;
}

// Reads one argument up to a comma, a separator or a closing bracket and adds its operands to
// `pieces`, in the order they are joined. An operand is a literal only if nothing else belongs to
// it: "abc".length() starts with a string and is still code. On false, at_ and `pieces` are left
// half done, and callers must drop both.
bool Reverser::KeptArgument(std::vector<Piece>& pieces) {
    const char join = rules_.concatenation.front();
    const std::size_t first = pieces.size();
    for (;;) {
        SkipSpace(LineEnds());
        const std::size_t from = at_;
        Piece piece{from, from, false, {}};
        const std::size_t textEnd = KeptLiteral(piece);
        if (textEnd != kNone && OperandEndsAt(textEnd, join)) {
            at_ = piece.to = textEnd;
            piece.literal = true;
        } else {
            // Code, or text that goes on in code: the operand is stepped over as code.
            if (!KeptOperand(join) || at_ == from) {
                return false;
            }
            piece.to = at_;
            // The literal counts after all if stepping over the operand as code ended at the same
            // place as reading it did.
            piece.literal = textEnd == at_;
            if (!piece.literal) {
                piece.text.clear();
            }
        }
        // On false PhpInterpolated has added nothing, so the whole operand goes in as one piece.
        if (piece.literal || !PhpInterpolated(piece, pieces)) {
            pieces.push_back(std::move(piece));
        }
        if (Peek() != static_cast<unsigned char>(join)) {
            break;
        }
        ++at_;
    }
    // ("a" & name): the parentheses' inside.
    if (pieces.size() == first + 1 && !pieces[first].literal && ByteAt(pieces[first].from) == '(') {
        const std::size_t after = at_;
        std::vector<Piece> inner;
        at_ = pieces[first].from + 1;
        const Nested nested(*this, pieces[first].from);
        if (KeptArgument(inner) && Eat(")")) {
            SkipSpace(LineEnds());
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
        // Finds the first string. In 1 + 2 + "a" it is the third piece, so the first two become
        // one code piece, 1 + 2, which writes 3 before the text a; taken apart they would write
        // 12. With no string at all, the whole sum becomes one piece.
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
    // The whole argument is worked out before it is printed: code that a piece runs may
    // print first, so the statement stays code.
    if (pieces.size() > first + 1 &&
        std::any_of(pieces.begin() + static_cast<std::ptrdiff_t>(first), pieces.end(),
                    [&](const Piece& piece) { return !piece.literal && RunsCodeIn(piece); })) {
        return false;
    }
    return true;
}

// A parenthesis counts as a call if a name, a closing bracket or a byte from 0x80 up stands before
// it, with or without whitespace between. Strings are not skipped, so "f(" in one counts as well;
// that merely keeps a statement as code.
bool Reverser::CallsIn(const Piece& piece) const {
    for (std::size_t at = piece.from; at < piece.to; ++at) {
        if (text_[at] != '(') {
            continue;
        }
        std::size_t before = at;
        while (before > piece.from && IsSpace(ByteAt(before - 1))) {
            --before;
        }
        if (before > piece.from && (IsNameChar(ByteAt(before - 1)) || ByteAt(before - 1) == ')' ||
                                    ByteAt(before - 1) == ']' || ByteAt(before - 1) >= 0x80)) {
            return true;
        }
    }
    return false;
}

// Whether working out or printing this piece may run code of the script. Doubt counts as yes,
// which leaves the statement as code. Calls are looked for first, as that needs no pass over the
// whole script.
bool Reverser::RunsCodeIn(const Piece& piece) {
    if (CallsIn(piece)) {
        return true;
    }
    const ImplicitCode& implicit = rules_.implicitCode;
    NoteWhatRunsCode();
    if (anyValueRunsCode_) {
        return true;
    }
    const auto among = [](std::span<const std::string_view> words, std::string_view word) {
        return std::ranges::any_of(
            words, [&](std::string_view w) { return ascii::SameIgnoringCase(w, word); });
    };
    for (std::size_t at = piece.from; at < piece.to;) {
        const unsigned char c = ByteAt(at);
        const auto quoted = [&](const QuoteRules& quote) { return c == quote.quote; };
        const QuoteRules* quote = nullptr;
        if (const auto found = std::ranges::find_if(rules_.quotes, quoted);
            found != rules_.quotes.end()) {
            quote = &*found;
        } else if (const auto character = std::ranges::find_if(rules_.characterQuotes, quoted);
                   character != rules_.characterQuotes.end()) {
            quote = &*character;
        }
        // Words inside a string name nothing, so it is stepped over, with the byte after a
        // backslash where that escapes.
        if (quote != nullptr) {
            for (++at; at < piece.to && ByteAt(at) != c; ++at) {
                at += quote->backslash && ByteAt(at) == '\\' ? 1 : 0;
            }
            ++at;
            continue;
        }
        if (!IsNameChar(c) && c < 0x80) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < piece.to && (IsNameChar(ByteAt(at)) || ByteAt(at) >= 0x80)) {
            ++at;
        }
        const std::string_view word = text_.substr(start, at - start);
        // Numbers, and variables, which run code only by what the script declares.
        if (IsDigit(c) || (rules_.sigil != 0 && c == static_cast<unsigned char>(rules_.sigil))) {
            continue;
        }
        // Names that the script declares as code may run without parentheses, so the bare word is
        // enough.
        if (among(implicit.wordsRun, word) ||
            std::ranges::any_of(codeNames_, [&](std::string_view name) {
                return ascii::SameIgnoringCase(name, word);
            })) {
            return true;
        }
        // Where printing an object can run its code, a name passes only if the script declares it
        // and each declaration found gives a type that prints plainly. A member after a dot and a
        // name with no declaration found count as running code.
        if (!implicit.typesPrintedPlainly.empty() &&
            std::ranges::find(implicit.namesPrintedPlainly, word) ==
                implicit.namesPrintedPlainly.end()) {
            std::size_t before = start;
            while (before > piece.from && IsSpace(ByteAt(before - 1))) {
                --before;
            }
            const bool member = before > piece.from && ByteAt(before - 1) == '.';
            const auto typed = typedNames_.find(word);
            if (member || typed == typedNames_.end() || !typed->second) {
                return true;
            }
        }
    }
    return false;
}

// Gives the end of the string or comment that starts at `at`, or `at` itself if none starts there.
// It reads mayStartQuietText_ and quoteStops_, so NoteWhatRunsCode must have filled them before.
std::size_t Reverser::PastQuietText(std::size_t at) const {
    // A marker ends it too: the text around the blocks is no string or comment.
    const std::string_view open = rules_.blockOpen.substr(0, 2);
    const auto marker = [&](std::size_t i) {
        return (!open.empty() && text_.compare(i, open.size(), open) == 0) ||
               (!rules_.blockClose.empty() &&
                text_.compare(i, rules_.blockClose.size(), rules_.blockClose) == 0);
    };
    const unsigned char c = ByteAt(at);
    if (!mayStartQuietText_[c]) {
        return at;
    }
    const auto stopsOf = std::ranges::find_if(
        quoteStops_, [&](const QuoteStops& stops) { return c == stops.quote->quote; });
    if (stopsOf != quoteStops_.end()) {
        const QuoteRules* const quote = stopsOf->quote;
        const scan::Wanted& stops = stopsOf->stops;
        const char* const end = text_.data() + text_.size();
        // Jumps from one byte that may matter to the next. A doubled quote ends one string here
        // and starts another on the caller's next step, which skips the same bytes.
        for (const char* next = text_.data() + at + 1;;) {
            next = scan::Find(next, end, stops, level_);
            const std::size_t stop = static_cast<std::size_t>(next - text_.data());
            const unsigned char b = ByteAt(stop);
            if (next == end || b == c) {
                return next == end ? stop : stop + 1;
            }
            // An opening marker is found by its second byte, so it starts one byte before the
            // stop; a closing one is found by its first.
            if (marker(stop - 1)) {
                return stop - 1;
            }
            if (marker(stop) || (!quote->multiline && (b == '\n' || b == '\r'))) {
                return stop;
            }
            // The byte after a backslash is passed with it, so that an escaped quote does not end
            // the string.
            next += quote->backslash && b == '\\' && next + 1 < end ? 2 : 1;
        }
    }
    std::string_view ender;
    if (rules_.blockComments && c == '/' && ByteAt(at + 1) == '*') {
        ender = "*/";
    } else if (std::ranges::any_of(rules_.lineComments, [&](std::string_view comment) {
                   return !IsAlpha(static_cast<unsigned char>(comment.front())) &&
                          text_.compare(at, comment.size(), comment) == 0;
               })) {
        ender = "\n";
    } else {
        return at;
    }
    std::size_t end = at + 1;
    while (end < text_.size() && text_.compare(end, ender.size(), ender) != 0 && !marker(end)) {
        ++end;
    }
    return end;
}

// Goes over the script once, at the first question, and notes the names it declares as code and,
// where types matter, the declared variables. Finding a phrase that lets any value run code ends
// the pass early: RunsCodeIn then answers yes without looking at the names.
void Reverser::NoteWhatRunsCode() {
    if (codeNoted_) {
        return;
    }
    codeNoted_ = true;
    const ImplicitCode& implicit = rules_.implicitCode;
    const std::string_view open = rules_.blockOpen.substr(0, 2);
    for (const auto quotes : {rules_.quotes, rules_.characterQuotes}) {
        for (const QuoteRules& quote : quotes) {
            const auto c = static_cast<unsigned char>(quote.quote);
            if (mayStartQuietText_[c]) {
                continue;  // the first quote of the byte is the one read
            }
            mayStartQuietText_[c] = true;
            // Its end, an escape, a line end that ends it, or a marker, by its open's second
            // byte or its close's first.
            QuoteStops& stops = quoteStops_.emplace_back(QuoteStops{&quote, {}});
            // A stop that this quote does not need is given as the quote byte itself, and adding
            // that again changes nothing. So a multiline quote without backslashes stops at its
            // end and at markers.
            for (const unsigned char stop :
                 {c, static_cast<unsigned char>(quote.backslash ? '\\' : c),
                  static_cast<unsigned char>(quote.multiline ? c : '\n'),
                  static_cast<unsigned char>(quote.multiline ? c : '\r'),
                  static_cast<unsigned char>(open.size() < 2 ? c : open[1]),
                  static_cast<unsigned char>(
                      rules_.blockClose.empty() ? c : rules_.blockClose.front())}) {
                AddWantedOnce(stops.stops, stop);
            }
        }
    }
    // Has to come before the line comments: it overwrites the entry for the slash, which "//" then
    // turns on again where there are no block comments.
    mayStartQuietText_['/'] = rules_.blockComments;
    for (const std::string_view comment : rules_.lineComments) {
        const auto first = static_cast<unsigned char>(comment.front());
        mayStartQuietText_[first] = mayStartQuietText_[first] || !IsAlpha(first);
    }
    const auto wordAt = [&](std::size_t at, std::size_t size) {
        return (at == 0 || !IsNameChar(ByteAt(at - 1))) && !IsNameChar(ByteAt(at + size));
    };
    const auto pastBlanks = [&](std::size_t at) {
        while (IsBlank(ByteAt(at))) {
            ++at;
        }
        return at;
    };
    // Words apart, ignoring case; a space stands for blanks.
    const auto phraseAt = [&](std::size_t at, std::string_view phrase) {
        for (std::size_t space = phrase.find(' ');; space = phrase.find(' ')) {
            const std::string_view word = phrase.substr(0, space);
            if (!ascii::SameIgnoringCase(text_.substr(at, word.size()), word) ||
                !wordAt(at, word.size())) {
                return false;
            }
            if (space == kNone) {
                return true;
            }
            at += word.size();
            if (!IsBlank(ByteAt(at))) {
                return false;
            }
            at = pastBlanks(at);
            phrase.remove_prefix(space + 1);
        }
    };
    const auto nameAfter = [&](std::size_t at) {
        at = pastBlanks(at);
        std::size_t end = at;
        while (IsNameChar(ByteAt(end))) {
            ++end;
        }
        return std::pair{at, end};
    };
    // What the server reads in the page's text (#include) counts wherever it stands, in a
    // string too; a word of code only outside strings and comments.
    const auto inText = [](std::string_view phrase) {
        return !IsNameChar(static_cast<unsigned char>(phrase.front()));
    };
    // These phrases need a search of the raw text, because the word loop below skips strings and
    // comments and starts only at name characters.
    for (const std::string_view phrase : implicit.anyValueWith) {
        if (!inText(phrase)) {
            continue;
        }
        const std::string_view first = phrase.substr(0, phrase.find(' '));
        for (std::size_t at = FindIgnoringCase(first, 0, text_.size()); at != kNone;
             at = FindIgnoringCase(first, at + 1, text_.size())) {
            if (phraseAt(at, phrase)) {
                anyValueRunsCode_ = true;
                return;
            }
        }
    }
    const bool typed = !implicit.typesPrintedPlainly.empty();
    std::string_view lastWord;
    std::size_t lastWordEnd = kNone;
    for (std::size_t at = 0; at < text_.size();) {
        // Strings and comments hold no code: "<p>a = " declares no a.
        if (const std::size_t past = PastQuietText(at); past != at) {
            at = past;
            // A string or comment between two words parts them, so the word before it is not taken
            // for the type of the one after it.
            lastWordEnd = kNone;
            continue;
        }
        const unsigned char c = ByteAt(at);
        if (!IsNameChar(c)) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (IsNameChar(ByteAt(at))) {
            ++at;
        }
        const std::string_view word = text_.substr(start, at - start);
        if (std::ranges::any_of(implicit.anyValueWith, [&](std::string_view phrase) {
                return !inText(phrase) &&
                       ascii::SameIgnoringCase(phrase.substr(0, phrase.find(' ')), word) &&
                       phraseAt(start, phrase);
            })) {
            anyValueRunsCode_ = true;
            return;
        }
        if (IsDigit(c)) {
            lastWordEnd = kNone;  // a number is no type
            continue;
        }
        // A declaration without a name adds an empty one, which equals no word that RunsCodeIn
        // compares.
        if (IsBlank(ByteAt(at)) &&
            std::ranges::any_of(implicit.declaredBy, [&](std::string_view declaration) {
                return ascii::SameIgnoringCase(word, declaration);
            })) {
            auto [name, end] = nameAfter(at);
            // Property Get Name: the name after the accessor's.
            for (const std::string_view accessor : implicit.accessors) {
                if (ascii::SameIgnoringCase(text_.substr(name, end - name), accessor) &&
                    IsBlank(ByteAt(end))) {
                    std::tie(name, end) = nameAfter(end);
                }
            }
            codeNames_.push_back(text_.substr(name, end - name));
        }
        if (typed) {
            NoteDeclaration(word, start, lastWord, lastWordEnd);
        }
        // Kept for the next word, to which this one may be the type.
        lastWord = word;
        lastWordEnd = at;
    }
}

// Notes `word` as a variable if it stands where a declaration has its name: after a type and
// before one of a few signs. `lastWord` is the word read before it, and `lastWordEnd` the place
// where that ended, or kNone if something came between.
void Reverser::NoteDeclaration(std::string_view word, std::size_t start, std::string_view lastWord,
                               std::size_t lastWordEnd) {
    const ImplicitCode& implicit = rules_.implicitCode;
    std::size_t next = start + word.size();
    while (IsSpace(ByteAt(next))) {
        ++next;
    }
    const unsigned char ender = ByteAt(next);
    // A type's name, then = (no ==), ; , ) or : (for (String s : list)).
    if (!((ender == '=' && ByteAt(next + 1) != '=') || ender == ';' || ender == ',' ||
          ender == ')' || ender == ':')) {
        return;
    }
    std::size_t before = start;
    while (before > 0 && IsSpace(ByteAt(before - 1))) {
        --before;
    }
    const unsigned char prior = before > 0 ? ByteAt(before - 1) : 0;
    std::optional<bool> plain;  // whether this declaration's type prints plainly
    // Only whitespace may lie between the two words. After one of wordsBeforeValues, such as a
    // return would be, the word is a value in use and declares nothing.
    if (lastWordEnd == before && IsNameChar(prior)) {
        if (std::ranges::find(implicit.wordsBeforeValues, lastWord) ==
            implicit.wordsBeforeValues.end()) {
            plain = std::ranges::find(implicit.typesPrintedPlainly, lastWord) !=
                    implicit.typesPrintedPlainly.end();
        }
    } else if (prior == '>' || (prior == ',' && ender == '=')) {
        plain = false;  // a generic type, whose text is its elements', or one more of a list
    }
    if (plain) {
        // Scopes are not told apart, so a name declared twice is plain only if both types are:
        // once false, the entry stays false.
        const auto [entry, added] = typedNames_.emplace(word, *plain);
        entry->second = entry->second && *plain;
    }
}

// Tries to read a literal at the piece's start and gives the place after it and the blanks that
// follow, or kNone. ReadItem writes to out_, so that points at the piece's text meanwhile; both
// out_ and at_ are put back, and the caller decides whether to move on.
std::size_t Reverser::KeptLiteral(Piece& piece) {
    const std::size_t saved = at_;
    std::string* const out = out_;
    out_ = &piece.text;
    at_ = piece.from;
    // Both are counted afresh for each literal: the size is checked below, and OperandEndsAt asks
    // whether Unicode escapes were read.
    constantBytes_ = 0;
    readUnicodeFirst_ = false;
    std::size_t end = kNone;
    if (ReadItem()) {
        SkipSpace(LineEnds());
        // A constant too long for the language is not taken as text, so the operand is stepped
        // over as code.
        if (rules_.longestConstant == 0 || constantBytes_ <= rules_.longestConstant) {
            end = at_;
        }
    }
    out_ = out;
    at_ = saved;
    return end;
}

// Whether nothing but a join, a separator, a closing bracket or the end follows the literal. at_
// is moved there for the tests and put back.
bool Reverser::OperandEndsAt(std::size_t at, char join) {
    const std::size_t saved = std::exchange(at_, at);
    // Java reads \uHHHH before it lexes, where stepping over code does not: the literal's end
    // is taken only where both agree.
    const bool ends =
        !readUnicodeFirst_ &&
        (AtEnd() || At(rules_.blockClose) ||
         (rules_.lineEndEndsStatements && LineEndAt(at_) != 0) || Peek() == ')' || Peek() == ']' ||
         Peek() == '}' || Peek() == ',' || Peek() == ';' ||
         Peek() == static_cast<unsigned char>(rules_.statementSeparator) || JoinsAt(join));
    at_ = saved;
    return ends;
}

// Tells the join from longer signs that start with it: not a compound assignment such as .= and
// not a doubled sign such as ++ or &&. The dot in 1.5 is part of a number, and &H1F and &O17 are
// numbers too.
bool Reverser::JoinsAt(char join) const {
    const unsigned char c = Peek();
    return c == static_cast<unsigned char>(join) && Peek(1) != '=' && Peek(1) != c &&
           !(join == '.' && IsDigit(Peek(1)) && at_ > 0 && IsDigit(ByteAt(at_ - 1))) &&
           !(join == '&' && (Peek(1) == 'H' || Peek(1) == 'h' || Peek(1) == 'O' || Peek(1) == 'o'));
}

// Splits a double-quoted PHP string at its variables: "Hi $name!" gives the text Hi with its
// blank, the code $name and the text !. Parts are gathered on the side and handed over at the end,
// so `pieces` is unchanged on false.
bool Reverser::PhpInterpolated(const Piece& piece, std::vector<Piece>& pieces) {
    if (rules_.quotes.front().interpolation != Interpolation::Php) {
        return false;
    }
    const std::string_view source = ascii::Trimmed(text_.substr(piece.from, piece.to - piece.from));
    if (source.size() < 2 || source.front() != '"' || source.back() != '"') {
        return false;
    }
    const std::size_t base = static_cast<std::size_t>(source.data() - text_.data());
    std::vector<Piece> parts;
    // Where the current stretch of plain text starts, just past the opening quote at first. In "Hi
    // $name!" the dollar sign is at 4 and the name ends at 9, so the first run is 1 to 4 and the
    // next starts at 9.
    std::size_t run = 1;
    const auto addRun = [&](std::size_t end) {
        // Built in steps: GCC 12 warns falsely (-Wrestrict) about `"\"" + std::string(...)`.
        std::string literal(1, '"');
        literal.append(source.substr(run, end - run)).push_back('"');
        std::string written;
        Reverser part(literal, form_, encoding_, write_, kNoSink);
        part.out_ = &written;
        part.keepCode_ = true;  // its text only
        // The run is read as a string of its own, by the same rules as a whole one. If reading
        // stops before its last quote, there was more in it than plain text, and the string is not
        // split.
        if (!part.ReadItem() || part.at_ != literal.size()) {
            return false;
        }
        parts.push_back({base + run, base + end, true, std::move(written)});
        return true;
    };
    for (std::size_t at = 1; at + 1 < source.size(); ++at) {
        // The escaped character is passed too, so the dollar sign in \$ starts no variable.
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
            // Leaves the closing quote out of the name, and stops at a dollar sign, so that "$a$b"
            // gives two variables.
            while (end + 1 < source.size() &&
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
        // For {$a} the piece is $a without its braces, and the next run starts after the closing
        // one.
        parts.push_back({base + at + (braced ? 1 : 0), base + end, false, {}});
        run = end + (braced ? 1 : 0);
        // One less, since the loop adds one before it looks at the next byte.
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

// Steps over one operand of code and stops at what ends it, without passing that. It gives false
// where the operand cannot be cut out alone: a bracket left open, or an operator that binds more
// loosely than the join, as in "a" . $b == $c, where the comparison takes in the joined text.
bool Reverser::KeptOperand(char join) {
    int depth = 0;
    for (;;) {
        const std::size_t before = at_;
        SkipSpace(LineEnds());
        if (AtEnd() || At(rules_.blockClose) ||
            (rules_.lineEndEndsStatements && LineEndAt(at_) != 0)) {
            // With a bracket still open, the end of the block or line cuts the expression short.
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
            if (JoinsAt(join)) {
                return true;
            }
            // Passed before the operator test below, which would otherwise stop at the > of -> and
            // at the colons.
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
                // Operators written as words, refused for the same reason as the signs above.
                // Inside brackets neither is looked for, since the brackets hold the expression
                // together.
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

// Passes a whole string or heredoc, so that brackets, commas and separators inside it are not
// counted as code. On false at_ has not moved: Heredoc goes back to its opener when it finds none.
bool Reverser::SkipCodeToken() {
    const unsigned char c = Peek();
    for (const QuoteRules& quote : rules_.quotes) {
        if (c == static_cast<unsigned char>(quote.quote)) {
            SkipQuoted(quote);
            return true;
        }
    }
    for (const QuoteRules& quote : rules_.characterQuotes) {
        if (c == static_cast<unsigned char>(quote.quote)) {
            SkipQuoted(quote);
            return true;
        }
    }
    if (rules_.heredoc != nullptr && At(rules_.heredoc->opener) && Heredoc()) {
        return true;
    }
    return false;
}

// Goes to the end of a string with the scanner that also reads literals, so both agree on where it
// closes. Nothing is decoded or written, and at_ ends up past the closing quote.
void Reverser::SkipQuoted(const QuoteRules& quote) {
    const std::size_t opened = at_++;
    const LiteralScanner scanner = ScannerFor(quote, text_.size());
    for (;;) {
        const LiteralToken token = scanner.Next(at_);
        switch (token.kind) {
            case LiteralTokenKind::End:
                Refuse(opened, RefusalKind::UnterminatedString);
            case LiteralTokenKind::Quote:
                at_ = token.to;
                return;
            case LiteralTokenKind::Escape:
                // The backslash and the byte after it; what the escape stands for does not matter
                // here.
                at_ += 2;
                break;
            case LiteralTokenKind::Run:
            case LiteralTokenKind::DoubledQuote:
            case LiteralTokenKind::SimpleEscape:
                at_ = token.to;
                break;
            case LiteralTokenKind::Special:
                // A special byte may be a line end, which not all strings can hold, or the start
                // of something that counts even inside a string. If it is neither, it is an
                // ordinary byte.
                if (!quote.multiline && LineEndAt(at_) != 0) {
                    Refuse(opened, RefusalKind::UnterminatedString);
                }
                for (std::string_view outside : OutsideLiterals()) {
                    if (ascii::StartsWith(Rest(), outside, true)) {
                        Refuse(at_);
                    }
                }
                ++at_;
                break;
        }
    }
}

// Whether the statement starts with a word after which a colon can end it, as in case 1: or else:.
// Eight bytes are enough to compare, as the longest words have seven; the byte after the word is
// looked up in the script itself.
bool Reverser::EndsAtColon(std::size_t start) const {
    const std::string_view rest = text_.substr(start, 8);
    for (std::string_view word :
         {"case", "default", "else", "elseif", "if", "foreach", "for", "while", "switch"}) {
        if (ascii::StartsWith(rest, word, true) && !IsNameChar(ByteAt(start + word.size()))) {
            return true;
        }
    }
    return false;
}

// Moves at_ past one statement and writes nothing; KeptCode copies the stretch. True means that
// the statement's own ender was passed, false that the block, the line or the script ended first,
// which is left at at_.
bool Reverser::CopyStatement() {
    const std::size_t start = at_;
    const bool colon = EndsAtColon(start);
    int depth = 0;
    for (;;) {
        SkipSpace(LineEnds());
        if (AtEnd() || At(rules_.blockClose) ||
            (rules_.lineEndEndsStatements && LineEndAt(at_) != 0)) {
            return false;
        }
        if (SkipCodeToken()) {
            continue;
        }
        const unsigned char c = Peek();
        ++at_;
        if (c == '(' || c == '[') {
            ++depth;
        } else if (c == ')' || c == ']') {
            // A closer with no opener in this statement leaves the depth at zero, so that the next
            // separator still ends it.
            depth = std::max(depth - 1, 0);
        } else if (depth == 0 && (rules_.lineEndEndsStatements
                                      ? c == static_cast<unsigned char>(rules_.statementSeparator)
                                      : (c == ';' || c == '{' || c == '}' ||
                                         (c == ':' && colon && Peek() != ':')))) {
            return true;
        }
    }
}

}  // namespace tarnwick::reverse

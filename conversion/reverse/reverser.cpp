/*
 * Reads a script under the rules of its language and rebuilds the output its print statements
 * would write, without running it. The constructor turns those rules into byte tables, so that the
 * reading loops can test a byte by lookup. Run() passes what may stand before the code, then goes
 * to Template() for a page with text markers or to Code() for a plain script, and flushes at the
 * end. Code() takes one statement per turn, by the fast path or through Statement(), and
 * InvokedFunction() calls it again for a function's body. They share the position at_ and the
 * pending output text_out_, which Flush() checks before it goes to the sink. What the rules do not
 * cover goes to Refuse() with its position instead of being guessed.
 */
#include "conversion/reverse/reverser.h"

#include <cctype>

#include "conversion/codec.h"
#include "conversion/reverse/java_source.h"

namespace tarnwick::reverse {

// The order of the steps matters: fastRunHeads_ is worked out from mayStartSpace_ and
// frameLineStarts_, so both must be complete before the fast shapes are read. A new rule that lets
// a byte start a space or a comment must be entered in mayStartSpace_ above that point.
Reverser::Reverser(std::string_view text, const ScriptForm& form, LineEncoding encoding,
                   CharacterWriter write, const ReverseSink& sink, ReverseMode mode)
    : text_(text),
      form_(form),
      rules_(form.reading),
      encoding_(encoding),
      write_(write),
      sink_(sink),
      level_(scan::ActiveLevel()),
      byCharacter_(rules_.codePoints && encoding == LineEncoding::Gb18030),
      keepCode_(mode == ReverseMode::KeepCode),
      reservedInForce_(rules_.reservedNames.size(), false),
      reservedAssignedAt_(rules_.reservedNames.size(), kNone) {
    for (const QuoteRules& quote : rules_.quotes) {
        AddSpecials(quote);
    }
    if (rules_.heredoc != nullptr) {
        for (const QuoteRules& quote : rules_.heredoc->quotes) {
            AddSpecials(quote);
        }
    }
    for (const QuoteRules& quote : rules_.characterQuotes) {
        AddSpecials(quote);
    }
    for (const QuoteRules& quote : rules_.strictQuotes) {
        AddSpecials(quote);
    }
    for (const TextMarker& marker : rules_.textMarkers) {
        AddOnce(markerStarts_, static_cast<unsigned char>(marker.open.front()));
        for (int c = 0; c < 256; ++c) {  // as ascii::StartsWith compares, ignoring case
            mayOpenMarker_[c] = mayOpenMarker_[c] ||
                                ascii::Lower(static_cast<unsigned char>(c)) ==
                                    ascii::Lower(static_cast<unsigned char>(marker.open.front()));
        }
    }
    // The same bytes as a small set. If Add() cannot take one, the set is emptied, because a
    // partial set would miss markers; a count of zero thus means that the set says nothing, and
    // the full table mayOpenMarker_ still holds.
    for (int c = 0; c < 256; ++c) {
        if (mayOpenMarker_[c] && !mayOpenMarkerBytes_.Add(static_cast<unsigned char>(c))) {
            mayOpenMarkerBytes_ = {};
            break;
        }
    }
    // Built only when the set of first bytes exists. A marker of one byte has no second byte to
    // test, so its presence lets every byte through, and the set then survives only if Add()
    // accepts all 256.
    for (int c = 0; c < 256 && mayOpenMarkerBytes_.count > 0; ++c) {
        const bool second = std::ranges::any_of(rules_.textMarkers, [&](const TextMarker& m) {
            return m.open.size() < 2 || ascii::Lower(static_cast<unsigned char>(c)) ==
                                            ascii::Lower(static_cast<unsigned char>(m.open[1]));
        });
        if (second && !markerSecondBytes_.Add(static_cast<unsigned char>(c))) {
            markerSecondBytes_ = {};
            break;
        }
    }
    if (rules_.scriptElement) {
        extraLineEnds_ = rules_.lineContinuations;
    }
    if (rules_.frameLinesAmongCode) {
        frameLineStarts_ = FrameLineStarts(form_);
    }
    for (const unsigned char c : std::string_view(" \t\v\f\r\n/")) {
        mayStartSpace_[c] = true;
    }
    // Markers may be letters, so both cases of the first one are entered.
    for (std::string_view marker : rules_.lineComments) {
        mayStartSpace_[ascii::Lower(static_cast<unsigned char>(marker.front()))] = true;
        mayStartSpace_[static_cast<unsigned char>(std::toupper(marker.front()))] = true;
    }
    // The script's encoding may have no form for one of these line ends; In() is then empty and
    // there is no first byte to enter.
    for (const EncodedChar& e : extraLineEnds_) {
        if (!In(e).empty()) {
            mayStartSpace_[static_cast<unsigned char>(In(e).front())] = true;
        }
    }
    for (const unsigned char c : rules_.blanks) {
        isBlank_[c] = true;
    }
    for (const unsigned char c : rules_.concatenation) {
        joins_[c] = true;
    }
    mayStartSpace_['_'] = rules_.underscoreJoinsLines;
    mayStartSpace_['<'] = rules_.scriptElement;
    mayStartSpace_['-'] = rules_.htmlCloseComment;
    mayStartSpace_['#'] = mayStartSpace_['#'] || rules_.hashBracketRefused;
    fastShapes_ = FastShapesOf(form_);
    // fastSpecials_ and fastReaders_ run parallel to fastShapes_: one index serves all three, so
    // they must grow together.
    for (const FastShape& shape : fastShapes_) {
        fastSpecials_.push_back(&SpecialsOf(*shape.quote));
        fastReaders_.push_back(PlainReaderFor(*fastSpecials_.back(), level_, byCharacter_));
        const auto first = static_cast<unsigned char>(shape.head.front());
        fastHeadStarts_[first] = true;
        // A head byte that none of Code()'s checks between statements could claim: it starts no
        // space, comment, POD, frame line, separator or block close. Any check added to that loop
        // needs its counterpart here, or a run of fast prints would pass over it.
        fastRunHeads_[first] =
            !rules_.lineEndEndsStatements && !rules_.podBlocks && !rules_.endMarkers &&
            !mayStartSpace_[first] && !IsBlank(first) &&
            !(rules_.frameLinesAmongCode && frameLineStarts_[first]) && first != ';' &&
            first != static_cast<unsigned char>(rules_.statementSeparator) && first != '}' &&
            (rules_.blockClose.empty() ||
             first != static_cast<unsigned char>(rules_.blockClose[0]));
    }
}

void Reverser::Run() {
    if (text_.starts_with(kUtf8Mark) && encoding_ == LineEncoding::Utf8 &&
        !rules_.byteOrderMarkIsText) {
        at_ = kUtf8Mark.size();
    }
    // Shebang() moves at_ past the line, except for perl's switches, where it leaves at_ in place
    // and the line is later skipped as a comment. The text emitted here is then empty.
    if (Rest().starts_with("#!") && rules_.shebang != Shebang::None) {
        const std::size_t line = at_;
        Shebang();
        if (keepCode_) {
            Emit(text_.substr(line, at_ - line));
        }
    }
    // POD or an end marker may stand on the very first line, before any line end has been passed.
    LineStart();
    if (!rules_.textMarkers.empty()) {
        const PageDirectives page = ReadPageDirectives();
        trimWhitespace_ = page.trims;
        expressionsIgnored_ = page.ignoresExpressions;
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

// Refuses when output not yet checked holds a byte outside ASCII. checkedOut_ marks how far the
// output has been checked and checkedAt_ how far the script had been read by then, so the search
// for the cause covers just the stretch between two checks.
void Reverser::CheckUnnamedEncoding() {
    // The output may have become shorter since the last check, through the sink or a removed last
    // byte, and the mark must not point past its end.
    checkedOut_ = std::min(checkedOut_, text_out_.size());
    const char* end = text_out_.data() + text_out_.size();
    if (scan::FindNonAscii(text_out_.data() + checkedOut_, end, level_) != end) {
        // Where the script holds the character, if no escape names it; a variable replayed
        // reads its literal again, before where the script was.
        checkedAt_ = std::min(checkedAt_, at_);
        const char* from = text_.data() + checkedAt_;
        const std::size_t found = static_cast<std::size_t>(
            scan::FindNonAscii(from, text_.data() + at_, level_) - text_.data());
        // With no such byte in that stretch of the script, an escape produced the character, and
        // the start of the stretch is the closest position known.
        Refuse(found < at_ ? found : checkedAt_, RefusalKind::EncodingUnnamed);
    }
    checkedOut_ = text_out_.size();
    checkedAt_ = at_;
}

// Runs the checks on the pending output before the sink sees it, since what has been handed over
// cannot be taken back. With holdLast the final byte stays behind for a later flush.
void Reverser::Flush(bool holdLast) {
    // After exit the output is directed here; it is never printed, so it is dropped.
    scratch_.clear();
    if (asciiOnlyFrom_ != kNone &&
        std::ranges::any_of(text_out_, [](char c) { return (c & 0x80) != 0; })) {
        Refuse(asciiOnlyFrom_, RefusalKind::NotModelled);
    }
    if (encodingUnnamed_) {
        CheckUnnamedEncoding();
    }
    // Without a sink the whole output stays in text_out_.
    if (!sink_) {
        return;
    }
    // A chomped variable's last line break is not known to be written until its end.
    if ((holdLast || holdLastByte_ > 0) && !text_out_.empty()) {
        const char last = text_out_.back();
        text_out_.pop_back();
        sink_(text_out_, at_);
        text_out_.push_back(last);
        // The byte put back has been checked already and counts as such; if it is removed later,
        // CheckUnnamedEncoding() lowers the mark again.
        checkedOut_ = text_out_.size();
        return;
    }
    sink_(text_out_, at_);
    checkedOut_ = text_out_.size();
}

// Reads statements until the text ends, the block given by `opened` closes, or, inside a function,
// a "}" is reached. That "}" is left for InvokedFunction() to pass. `separated` tells whether a
// new statement may begin: it starts true, turns false after a statement, and needs a separator to
// turn true again.
void Reverser::Code(std::size_t opened) {
    bool separated = true;
    afterLineEndOnly_ = false;
    // A function's body has a prologue of its own. Since the nested call sets this too, the caller
    // clears it once the statement holding the function is over.
    prologue_ = true;
    for (;;) {
        if (SkipSpace(LineEnds()) && rules_.lineEndSeparates) {
            // Becomes true when a line end is all that stands between two statements; a real
            // separator clears it. InvokedFunction() needs the difference.
            afterLineEndOnly_ = afterLineEndOnly_ || !separated;
            separated = true;
        }
        MaybeFlush();
        // A "}" ends the statement before it, as a semicolon would.
        if (functionAt_ != kNone && Peek() == '}') {
            return;
        }
        if (AtEnd()) {
            if (functionAt_ != kNone) {
                Refuse(functionAt_, RefusalKind::UnclosedComment);
            }
            // A block may stay open at the end of the text only in a language whose closing tag
            // takes the line end after it.
            if (opened != kNone && !rules_.closeTakesLineEnd) {
                Refuse(opened, RefusalKind::UnclosedComment);
            }
            if (!separated && rules_.semicolonRequired && !rules_.endEndsStatement) {
                Refuse(at_);
            }
            return;
        }
        // Inside a block only the frame's Java lines are skipped: its "<%" line opens a block,
        // and that is no Java.
        if (rules_.frameLinesAmongCode && lineStart_ && MayBeFrameLineAt(at_) &&
            !At(rules_.blockClose) && MarkerAt() == nullptr && FrameLineAt(at_)) {
            at_ = LineEndFrom(at_);
            continue;
        }
        // Zero can mean "no line end here", because the end of a line end is at least 1.
        if (const std::size_t end = rules_.lineEndEndsStatements ? LineEndAt(at_) : 0) {
            PassLineEnd(end);
            separated = true;
            statementOpen_ = false;
            continue;
        }
        if (opened != kNone && At(rules_.blockClose)) {
            if (!separated && rules_.closeNeedsSemicolon) {
                Refuse(at_);
            }
            EatClose();
            statementOpen_ = false;
            return;
        }
        if (!rules_.semicolonEnds && !separated && Peek() == ';') {
            Refuse(at_, RefusalKind::WouldNotRun);
        }
        if ((rules_.semicolonEnds && Eat(";")) ||
            Eat(std::string_view(&rules_.statementSeparator, 1))) {
            separated = true;
            afterLineEndOnly_ = false;
            statementOpen_ = false;
            lineStart_ = false;
            continue;
        }
        // Two statements with nothing between them: the position refused is that of the second.
        if (!separated) {
            Refuse(at_);
        }
        lineStart_ = false;
        statementOpen_ = true;
        if (const FastShape* shape = FastPrint()) {
            // A fast shape may include the terminator. If so, the statement is already closed and
            // the next may follow directly.
            separated = shape->endsStatement;
            statementOpen_ = !separated;
            afterLineEndOnly_ = afterLineEndOnly_ && !separated;
            prologue_ = false;
            continue;
        }
        // A directive leaves prologue_ set, so that more of them may follow; any other statement
        // ends the prologue. Both need a separator after them.
        if (!StrictDirective()) {
            Statement();
            prologue_ = false;
        }
        separated = false;
    }
}

void Reverser::Statement() {
    const std::size_t start = at_;
    // The readers are tried in turn from the same position, so one that returns false must leave
    // at_ where it found it.
    if ((rules_.pragmas && Pragma()) || OpeningStatement() || InvokedFunction() ||
        PrintStatement() || Assignment(nullptr)) {
        return;
    }
    Refuse(start);
}

bool Reverser::StrictDirective() {
    if (!prologue_) {
        return false;
    }
    for (std::string_view directive : rules_.strictDirectives) {
        if (At(directive)) {
            at_ += directive.size();
            strict_ = true;
            return true;
        }
    }
    return false;
}

// Matches a rule's words one by one, ignoring case, with one or more blanks where the rule has a
// single space. For a rule "ab cd", "AB   cd" matches: "ab" is read, from becomes 3, the blanks
// are passed, "cd" is read, and from becomes 6, past the rule's 5 characters.
bool Reverser::OpeningStatement() {
    const std::size_t start = at_;
    for (std::string_view statement : rules_.openingStatements) {
        // A rule that matched in part has moved at_, so each starts afresh.
        at_ = start;
        bool matched = true;
        for (std::size_t from = 0; matched && from < statement.size();) {
            const std::size_t space = std::min(statement.find(' ', from), statement.size());
            if (from > 0) {
                matched = isBlank_[Peek()];
                while (isBlank_[Peek()]) {
                    ++at_;
                }
            }
            matched = matched && EatName(statement.substr(from, space - from), true);
            from = space + 1;
        }
        if (matched) {
            // Whether the server takes a byte order mark for text before it is not known here.
            if (text_.starts_with(kUtf8Mark)) {
                Refuse(start, RefusalKind::NotModelled);
            }
            if (!OnlyDirectivesBefore(start)) {
                Refuse(start, RefusalKind::WouldNotRun);  // it must be the first statement
            }
            return true;
        }
    }
    at_ = start;
    return false;
}

// Walks the raw text from its beginning and accepts white space, directives and then one block
// opening, with nothing but white space after it. Even a comment in between gives false, and so
// does a position outside a block.
bool Reverser::OnlyDirectivesBefore(std::size_t at) const {
    bool inBlock = false;
    for (std::size_t from = 0; from < at;) {
        const std::string_view rest = text_.substr(from);
        if (IsSpace(ByteAt(from))) {
            ++from;
            continue;
        }
        if (inBlock) {
            return false;
        }
        // Directives are tested before the block opening, because theirs may begin with the same
        // characters, as "<%@" does with "<%".
        const auto directive = std::ranges::find_if(rules_.textMarkers, [&](const TextMarker& m) {
            return m.action == TextAction::Directive && ascii::StartsWith(rest, m.open, true);
        });
        if (directive != rules_.textMarkers.end()) {
            const std::size_t close = text_.find(directive->close, from);
            if (close == kNone) {
                return false;
            }
            from = close + directive->close.size();
            continue;
        }
        if (!rules_.blockOpen.empty() && rest.starts_with(rules_.blockOpen)) {
            from += rules_.blockOpen.size();
            inBlock = true;
            continue;
        }
        return false;
    }
    return inBlock;
}

// Reads a function without parameters that is called where it stands: (function(){ })(),
// (function(){ }()), (() => { })() or !function(){ }(). Its body is replayed through Code() once,
// in place, which is right because the call follows directly.
bool Reverser::InvokedFunction() {
    if (!rules_.invokedFunctions || (Peek() != '(' && Peek() != '!')) {
        return false;
    }
    const std::size_t start = at_;
    // After a line end alone, "(" goes on with the statement before: it calls what that gave.
    if (Peek() == '(' && afterLineEndOnly_) {
        Refuse(start, RefusalKind::WouldNotRun);
    }
    // "!" cannot continue an expression, so unlike "(" it begins a new statement even after a line
    // end alone.
    const bool negated = Eat("!");
    if (!negated) {
        ++at_;
    }
    SkipSpace();
    bool arrow = false;
    if (EatName("function")) {
        SkipSpace();
    } else if (!negated && Peek() == '(') {
        // This "(" is only looked at: it opens the parameter list, which is eaten below for both
        // kinds of function.
        arrow = true;
    } else {
        Refuse(start);
    }
    if (!Eat("(")) {
        Refuse(start);  // a named function expression
    }
    SkipSpace();
    if (!Eat(")")) {
        Refuse(start);
    }
    SkipSpace();
    if (arrow && !Eat("=>")) {
        Refuse(start);
    }
    SkipSpace();
    if (!Eat("{")) {
        Refuse(start);
    }
    {
        const Nested nested(*this, start);
        // The function's variables are those from scopeFloor_ on. With 3 variables outside, the
        // floor is 3 and the entries from index 3 are erased after the body. The erasure uses
        // scopeFloor_, so it must come before the enclosing floor is restored.
        const std::size_t floor = std::exchange(scopeFloor_, variables_.size());
        const std::size_t enclosing = std::exchange(functionAt_, start);
        // A strict directive inside the body holds for that body alone.
        const bool enclosingStrict = strict_;
        Code();
        strict_ = enclosingStrict;
        variables_.erase(variables_.begin() + static_cast<std::ptrdiff_t>(scopeFloor_),
                         variables_.end());
        scopeFloor_ = floor;
        functionAt_ = enclosing;
    }
    ++at_;  // the "}"
    const auto call = [&] {
        SkipSpace();
        if (!Eat("(")) {
            Refuse(start);
        }
        SkipSpace();
        if (!Eat(")")) {
            Refuse(start);
        }
    };
    if (negated) {
        call();
        return true;
    }
    SkipSpace();
    if (Eat(")")) {
        call();  // (function(){ ... })()
    } else if (!arrow) {
        call();  // (function(){ ... }())
        SkipSpace();
        if (!Eat(")")) {
            Refuse(start);
        }
    } else {
        // An arrow function must be closed by ")" before it is called: (() => { }()) is a syntax
        // error.
        Refuse(start);
    }
    return true;
}

const Printer* Reverser::EatPrinter() {
    for (const Printer& printer : rules_.printers) {
        if (EatName(printer.name, rules_.printersIgnoreCase)) {
            return &printer;
        }
    }
    return nullptr;
}

bool Reverser::PrintStatement() {
    const Printer* printer = EatPrinter();
    if (printer == nullptr) {
        return false;
    }
    SkipSpace(LineEnds());
    if (!rules_.outputHandle.empty() && EatName(rules_.outputHandle)) {
        SkipSpace();
    }
    if (printer->needsParentheses && Peek() != '(') {
        Refuse(at_);
    }
    // For a printer that neither needs nor allows parentheses of its own, "(" belongs to the first
    // argument and is left to Expression().
    const bool call = Peek() == '(' && (printer->needsParentheses || printer->parenthesesOptional);
    if (call) {
        ++at_;
        SkipSpace(LineEnds());
    }
    if (call && Peek() == ')' && !printer->parenthesesOptional && !printer->takesNoArguments) {
        Refuse(at_, RefusalKind::WouldNotRun);  // no such call
    }
    // An empty "()" that gets past the check above belongs to a printer that takes no arguments,
    // so there is no expression to read and just its ending is written.
    if (!(call && Peek() == ')' && !printer->parenthesesOptional)) {
        for (;;) {
            const std::size_t argumentAt = at_;
            Expression();
            // The flag describes the expression just read, so it must be tested before the next
            // argument replaces it.
            if (printer->numbersAreCodes && expressionIsNumber_) {
                Refuse(argumentAt, RefusalKind::NotModelled);  // it writes the character
            }
            SkipSpace(LineEnds());
            if (!printer->takesList || !Eat(",")) {
                break;
            }
            SkipSpace(LineEnds());
            if (printer->takesTrailingComma && (AtEnd() || Peek() == ';' || Peek() == ')')) {
                break;
            }
        }
    }
    if (call && !Eat(")")) {
        Refuse(at_);
    }
    Emit(printer->writesAfter);
    Emit(perlLineEnd_);
    return true;
}

// Prints an integer literal as it is written, if the language would print the same digits. The
// caller must have seen a digit at at_, since an empty run would be accepted too. On false nothing
// is written, but at_ already stands after the digits.
bool Reverser::DecimalInteger() {
    const std::size_t start = at_;
    while (IsDigit(Peek())) {
        ++at_;
    }
    const std::string_view digits = text_.substr(start, at_ - start);
    const std::string_view largest = rules_.largestPrintedInteger;
    // Octal, hex, binary, separated or past the largest integer: another number, or a float
    // printed otherwise; ".5" after a join is a float too.
    const unsigned char after = Peek();
    // The digits are compared as text, so no length can overflow. With a largest integer of "255",
    // "99" passes by its length, while "256" has equal length and sorts after it, so it is
    // rejected. A single "0" is not taken for octal.
    if ((digits.size() > 1 && digits.front() == '0') || after == '.' || after == '_' ||
        IsNameChar(after) || (start > 0 && ByteAt(start - 1) == '.') ||
        digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) {
        return false;
    }
    Emit(digits);
    constantBytes_ += digits.size();
    return true;
}

// Reads a Chr or ChrW call on one numeric constant. Without `named` there was no such call;
// `named` without `wellFormed` means that the name was read but not a plain constant in
// parentheses, and at_ has then moved.
Reverser::CharacterCall Reverser::ReadCharacterCall() {
    CharacterCall call;
    call.wide = EatName("ChrW", true);
    if (!call.wide && !EatName("Chr", true)) {
        return call;
    }
    call.named = true;
    SkipSpace(false);
    if (!Eat("(")) {
        return call;
    }
    SkipSpace(false);
    std::size_t digits = 0;
    // "&H41" gives 4 * 16 + 1 = 65, with or without a closing "&". Eight hex digits just fill 32
    // bits; a ninth stays unread, so the ")" is not found and the call is not well formed.
    if (Eat("&H", true)) {
        for (; HexValue(Peek()) >= 0 && digits < 8; ++digits, ++at_) {
            call.code = call.code * 16 + static_cast<std::uint32_t>(HexValue(Peek()));
        }
        Eat("&");
    } else {
        for (; IsDigit(Peek()) && digits < 8; ++digits, ++at_) {
            call.code = call.code * 10 + (Peek() - '0');
        }
    }
    SkipSpace(false);
    call.wellFormed = digits > 0 && Eat(")");
    return call;
}

}  // namespace tarnwick::reverse

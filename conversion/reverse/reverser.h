#pragma once

// The reverse's reader, one class whose members are split by concern across this folder:
// lexing, templates, kept code, literals, heredocs, variables, a shebang line, line starts,
// pragmas and quote-like literals.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "conversion/ascii.h"
#include "conversion/byte_scan.h"
#include "conversion/codec.h"
#include "conversion/directive_scan.h"
#include "conversion/literal_rules.h"
#include "conversion/reverse/fast_print.h"
#include "conversion/reverse/literal_scanner.h"
#include "conversion/script_forms.h"
#include "conversion/script_reverse.h"

namespace tarnwick::reverse {

using ascii::HexValue;
using ascii::IsAlpha;
using ascii::IsBlank;
using ascii::IsDigit;
using ascii::IsNameChar;

// Php's labels and names take any byte above 0x7f: "HTMLé" is another marker than "HTML".
constexpr bool IsPhpLabelByte(unsigned char c) {
    return (IsNameChar(c) && c != '$') || c >= 0x80;
}

constexpr std::size_t kNone = std::string_view::npos;

// Whether a use statement's arguments name the module `name` itself, not a longer name or one
// of its own (Moose, not MooseX or Moose::Util).
constexpr bool NamesModule(std::string_view arguments, std::string_view name) {
    if (name.empty() || !arguments.starts_with(name)) {
        return false;
    }
    const auto after =
        static_cast<unsigned char>(arguments.size() > name.size() ? arguments[name.size()] : ' ');
    return !IsNameChar(after) && after != ':';
}
// Parentheses and kept arguments nest at most this deep: far beyond what people write, and
// little enough stack whatever the input.
constexpr std::size_t kMostNesting = 256;

// Thrown at the first place whose output cannot be known; caught once, in ReverseScript.
struct Refused {
    RefusalKind kind;
    std::size_t offset;
};

[[noreturn]] inline void Refuse(std::size_t offset, RefusalKind kind = RefusalKind::NotLiteral) {
    throw Refused{kind, offset};
}

// What one backslash escape of a literal stands for, read without writing or refusing.
struct EscapeToken {
    enum class Kind {
        Refused,    // at `at`, for `refusal`
        Byte,       // `value`, a byte
        Named,      // `value`, a code point named by \x or an octal escape
        Unicode,    // `value`, named by \u
        Character,  // `value`, a character read before lexing (Java's \uHHHH)
        Backslash,  // a backslash, and what follows is read again on its own
        Raw,        // the bytes from `from` as they stand
        Nothing,    // a line joined to the next
        Closes,     // the closing quote, named by an escape read before lexing
    };
    Kind kind;
    std::size_t to;  // past the escape
    std::uint32_t value = 0;
    std::size_t from = 0;
    RefusalKind refusal = RefusalKind::BadEscape;
    std::size_t at = 0;
};

// A variable that holds only literals and other such variables: the statements that gave it
// its value, read again where it is written, so that its value is never held. Each assignment
// gives a new one of the same name, so that a variable read into another keeps the value it
// had there: statements are read in the order they stand, and a replayed statement sees only
// what stands before it.
struct Variable {
    std::string name;
    std::string_view declaredWith;  // the declaration word of its first statement, if any
    // Where each statement starts, and where the heredoc bodies of its line stood then: a
    // second heredoc of a line has its body after the first's.
    struct Statement {
        std::size_t from;
        std::size_t heredocLineEnd;
        std::size_t heredocBodyEnd;
    };
    std::vector<Statement> statements;
    std::size_t assignedAt;         // where its first statement starts
    std::size_t chompedAt = kNone;  // where the chomp that ends it starts, if any
    std::size_t bytes = 0;          // at most this many, once all its statements ran
    bool readElsewhere = false;     // another variable's statements read it
    bool holdsNumber = false;       // a number, which the join would add to another
};

class Reverser {
  public:
    Reverser(std::string_view text, const ScriptForm& form, LineEncoding encoding,
             CharacterWriter write, const ReverseSink& sink, ReverseMode mode = ReverseMode::Page);
    void Run();
    // Every statement by the grammar, the converter's own too (FastPrint): to show both agree.
    void ReadAllByGrammar() { fastHeadStarts_ = {}; }
    // The script's directives as found already, instead of a search of its own.
    void UseScan(const directive::PageScan* scan) { pageScan_ = scan; }
    // A file whose name gives it as JavaScript runs as a program of its own, which no <script>
    // line may frame.
    void ReadAsProgramOfItsOwn() { programOfItsOwn_ = true; }

  private:
    // Lexing: lexing.cpp, but for the steps small enough to be inlined here.
    bool AtEnd() const { return at_ >= text_.size(); }
    unsigned char ByteAt(std::size_t at) const {
        return at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0;
    }
    unsigned char Peek(std::size_t ahead = 0) const { return ByteAt(at_ + ahead); }
    std::string_view Rest() const { return text_.substr(std::min(at_, text_.size())); }
    // Where a line end ends a statement, spaces stop before it.
    bool LineEnds() const { return !rules_.lineEndEndsStatements; }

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

    bool At(std::string_view piece) const { return AtPlace(at_, piece); }

    bool AtPlace(std::size_t at, std::string_view piece) const {
        if (piece.size() > text_.size() - std::min(at, text_.size())) {
            return false;
        }
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (text_[at + i] != piece[i]) {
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
    std::size_t LineEndAt(std::size_t at) const;

    std::size_t LineEndFrom(std::size_t at) const;

    // Blanks, line ends and comments. Where a line end ends a statement, stops before it unless
    // lineEnds. Gives whether a line end was passed.
    bool SkipSpace(bool lineEnds = true) {
        return !AtEnd() && mayStartSpace_[Peek()] && SkipSpaceFrom(lineEnds);
    }
    bool SkipSpaceFrom(bool lineEnds);

    void PassLineEnd(std::size_t length);

    // <script ...> and </script> lines around a classic script.
    bool ScriptElementLine();

    // After "<!--" in a script element's text, code, strings and comments alike, "<script"
    // makes the HTML tokenizer pass over the next "</script" ("-->" undoes both): refused
    // where the element would end elsewhere than its lines say. Gives whether it ends at all.
    bool RefuseEscapedScriptEnd(std::size_t from) const;
    // After an end tag, only blanks up to the next start tag line, or the end.
    void RefuseTextBetweenElements(std::size_t from) const;

    std::size_t FindIgnoringCase(std::string_view piece, std::size_t from, std::size_t to) const;

    // What ends the block or the element wherever it stands, or what the server replaces.
    void RefuseOutsideLiterals(std::size_t from, std::size_t to) const;

    bool BlockComment();
    // lineFrom: kNone where a line end, or a block comment that holds one, was passed since the
    // last token; otherwise where the blanks and comments before this place start. "-->" is
    // a comment only at the start of a line, after blanks and comments.
    bool AtLineComment(std::size_t lineFrom);
    bool OnlyBlanksBeforeOnLine(std::size_t at) const;

    // Up to the line end; in a template, the close marker ends the comment too.
    void LineComment();

    // Output; Flush is in reverser.cpp.
    void Emit(std::string_view bytes) { out_->append(bytes); }
    void EmitByte(char c) { out_->push_back(c); }

    void MaybeFlush() {
        if (encodingUnnamed_) {
            CheckUnnamedEncoding();
        }
        if (out_->size() >= kFlushBytes) {
            Flush();
        }
    }

    // A search of the whole script ahead of the reading has passed `offset`: the sink may give
    // back what is before it, which the reading maps again from the start.
    void Passed(std::size_t offset) const {
        if (sink_) {
            std::string none;
            sink_(none, offset);
        }
    }

    // Text above ASCII written since the last check, where the server picks its bytes.
    void CheckUnnamedEncoding();

    // holdLast keeps the last byte back, for kept code looks back at it before a closing tag.
    void Flush(bool holdLast = false);

    // Templates (template.cpp): text written as it stands, the markers' blocks read in between.
    void Template();

    // Whether the line at `at` may be one of the frame's, by its first byte.
    bool MayBeFrameLineAt(std::size_t at) const {
        const unsigned char first = ByteAt(at);
        return IsBlank(first) || frameLineStarts_[first];
    }
    bool FrameLineAt(std::size_t at) const;
    const TextMarker* MarkerAt() const;
    bool EatClose();

    // <?= ... ?> and <%= ... %>.
    void Echo(std::size_t opened);

    // ${"..."} and ${'...'}: the literal's value; any other expression is refused.
    void ExpressionLiteral(std::size_t opened);
    static constexpr std::size_t kLongestExpression = 8192;

    // Kept code (kept_code.cpp): a template that prints what the script prints. Literal prints
    // become text, every other statement is copied as it stands into a block of the form's tags.
    struct Piece {
        std::size_t from;
        std::size_t to;
        bool literal;
        std::string text;  // what a literal writes
    };

    static bool IsSpace(unsigned char c) { return IsBlank(c) || c == '\r' || c == '\n'; }

    void OpenCode(std::string_view next = {});
    void CloseCode();
    void KeptCodeText(std::string_view code);

    // Blanks and line ends stay where code goes on; comments always.
    void KeptSpace(std::size_t from, std::size_t to);

    std::string_view EchoOpen() const;
    void KeptEcho(std::string_view expression);

    // One byte as a literal of the language.
    std::string Quoted(char c) const;

    // Whether `text` at `at` starts a marker longer than `longer`, or, at its end, the start
    // of one.
    bool OpensAt(std::string_view text, std::size_t at, bool partial, std::size_t longer = 0) const;

    // Whether the text last written and the start of `text` make a marker together.
    bool OpensAcross(std::string_view text, bool literal) const;

    // Text for the template: the source's own (`raw`) as it stands, a literal's with every
    // place that a marker would start written by an echo of its first byte.
    void KeptText(std::string_view text, bool literal);

    // The first place from `from` in `text` where a marker may start, or its size.
    std::size_t MayOpenFrom(std::string_view text, std::size_t from) const;

    // Markers that a page cannot be read through stay as they are.
    bool KeptMarker(const TextMarker& marker, std::size_t opened);

    void KeptCode(std::size_t opened);

    // <?= ... ?>: its literal parts become text; one that cannot be split stays as it is.
    void KeptEchoBlock(std::size_t opened);

    void KeptPieces(const std::vector<Piece>& pieces);

    // Whether a literal's text, after what the template wrote last, holds "runat" or a tag
    // with a prefix (<asp:...>), which the server would read as its own in the template.
    bool MakesServerTag(std::string_view text) const;

    // A print statement whose arguments are split where the language joins texts; false,
    // and where it stood, for one that has to stay code as a whole.
    bool KeptPrint();

    // One argument, cut where the language joins texts, each piece read as a literal where
    // it is one.
    bool KeptArgument(std::vector<Piece>& pieces);

    // The operand at piece.from read as text into piece.text: where it and the spaces after it
    // end, or kNone where it is no text. at_ is left as it was.
    std::size_t KeptLiteral(Piece& piece);

    // Whether stepping over the operand as code would stop at `at`, before the join or the
    // argument's end.
    bool OperandEndsAt(std::size_t at, char join);
    bool JoinsAt(char join) const;

    // Whether a piece of code calls anything: name(...), (...)(...).
    bool CallsIn(const Piece& piece) const;
    // Whether printing the piece may run the script's own code: a call, or a value whose
    // reading or conversion to text runs what the script declares (rules_.implicitCode).
    bool RunsCodeIn(const Piece& piece);
    void NoteWhatRunsCode();
    // Where a declaration of `word` at `start`, after lastWord, gives its type, whether that
    // type prints plainly, into typedNames_.
    void NoteDeclaration(std::string_view word, std::size_t start, std::string_view lastWord,
                         std::size_t lastWordEnd);
    // Past the string or comment at `at`, or `at`.
    std::size_t PastQuietText(std::size_t at) const;

    // "<li>$name</li>" as text around <?= $name ?>; false for any other interpolation.
    bool PhpInterpolated(const Piece& piece, std::vector<Piece>& pieces);

    // Up to where the language joins texts at the outer level, or the argument's end; false
    // where an operator binds more loosely than the join, so that cutting there would
    // change what is written.
    bool KeptOperand(char join);

    // Strings, heredocs, comments and Java's character literals, stepped over; false
    // elsewhere.
    bool SkipCodeToken();

    void SkipQuoted(const QuoteRules& quote);

    // Php's alternative syntax and the labels of a switch end their statement at a colon.
    bool EndsAtColon(std::size_t start) const;

    // A statement that is no literal print, to its end: a semicolon, a brace, a line end
    // in VB, or the close marker. Gives whether its separator ended it.
    bool CopyStatement();

    // One level more of nesting, refused past kMostNesting; undone when it goes out of scope,
    // refused or not.
    class Nested {
      public:
        Nested(Reverser& reverser, std::size_t at) : depth_(++reverser.depth_) {
            if (depth_ > kMostNesting) {
                --depth_;
                Refuse(at, RefusalKind::TooDeep);
            }
        }
        ~Nested() { --depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

      private:
        std::size_t& depth_;
    };

    // The texts that end the script block or element wherever they stand: none in a
    // JavaScript file of its own, outside any <script> element.
    std::span<const std::string_view> OutsideLiterals() const {
        return rules_.scriptElement && !inScriptElement_ ? std::span<const std::string_view>{}
                                                         : rules_.outsideLiterals;
    }

    // A directive's attributes, checked against the form's table: refused where it does
    // more than leave the page as it stands. Gives whether it trims blank template text.
    bool Directive(std::size_t opened, std::size_t close) const;

    // The page's directives all together, as the container reads them before any text: refuses
    // an attribute given twice or two that contradict each other, and gives whether any of
    // them trims blank template text, wherever it stands.
    struct PageDirectives {
        bool trims = false;
        bool ignoresExpressions = false;
    };
    PageDirectives ReadPageDirectives();

    // A directive the server finds where the template holds none, given where those it holds
    // start (after their open marker).
    void RefuseScannedDirectives(std::span<const std::size_t> directiveAt,
                                 const directive::PageScan& scan) const;

    // The prefixes a tag library directive declares, noted in tagOpeners_.
    void NoteTagPrefixes(std::string_view text);

    // A start tag at_ that holds runat="server", in any quoting and case.
    bool ServerElementAt();

    // q and qq with any delimiter (quote_like.cpp).
    bool QuoteLike();

    // Statements (reverser.cpp) up to the close marker of a template's block, or to the end.
    void Code(std::size_t opened = kNone);

    void Statement();
    // 'use strict' where a directive may stand: first in a program or a function's body.
    bool StrictDirective();
    std::span<const QuoteRules> Quotes() const {
        return strict_ && !rules_.strictQuotes.empty() ? rules_.strictQuotes : rules_.quotes;
    }
    bool StrictlyReserved(std::string_view name) const {
        return strict_ &&
               std::ranges::find(rules_.strictReserved, name) != rules_.strictReserved.end();
    }
    // Option Explicit and the like: nothing printed, and nothing may come before them.
    bool OpeningStatement();
    bool OnlyDirectivesBefore(std::size_t at) const;
    // (function(){ ... })(), (function(){ ... }()), !function(){ ... }() and (() => { ... })():
    // their statements read as the top level's, in a scope of their own.
    bool InvokedFunction();
    const Printer* EatPrinter();
    bool PrintStatement();
    // A print the converter writes, read by its bytes (fast_print.cpp); none where it is not
    // exactly one, and then nothing is read. The literal's text goes to `text`.
    const FastShape* FastShapeAt(std::string& text);
    bool HeadAt(std::string_view head) const;  // At, a word at a time
    const FastShape* FastPrint();
    void EmitAfter(const FastShape& shape);  // what the printer writes after its literal
    // The same in kept code, as KeptPrint writes it.
    bool FastKeptPrint();

    // Texts joined by the language's concatenation; refused where ReadExpression gives false.
    void Expression();

    // Chr(n) for ASCII, ChrW(n) for any character; n in decimal or as &Hhex.
    struct CharacterCall {
        bool named = false;       // Chr or ChrW stands at the start
        bool wellFormed = false;  // with its number in parentheses
        bool wide = false;
        std::uint32_t code = 0;
        bool Exists() const { return code <= (wide ? 0xFFFFu : 0x7Fu) && !IsSurrogate(code); }
    };
    // Read as far as it is well formed.
    CharacterCall ReadCharacterCall();

    // A decimal integer, written as its digits.
    bool DecimalInteger();  // false where it is no integer printed as its digits

    // Literals (literal.cpp).
    static void AddOnce(scan::Wanted& wanted, unsigned char byte);

    void AddSpecials(const QuoteRules& quote);
    const Specials& SpecialsOf(const QuoteRules& quote) const;

    // The tokens of a literal of `quote` up to `limit`.
    LiteralScanner ScannerFor(const QuoteRules& quote, std::size_t limit) const;

    void RawCharacter(std::string_view character);

    // A literal whose opening quote is at `opened`; with an end, a heredoc's body, which has no
    // closing quote. Refused where ReadLiteral gives false.
    void Literal(const QuoteRules& quote, std::size_t opened, std::size_t end);

    bool Interpolates(Interpolation interpolation) const;

    static EscapeToken Refusal(std::size_t at, RefusalKind kind) {
        return {EscapeToken::Kind::Refused, at, 0, 0, kind, at};
    }

    // The escape whose backslash is at `backslash`, in a literal opened at `opened` whose body
    // ends at `limit`; \uHHHH read before lexing first where the language does.
    EscapeToken ReadEscape(const QuoteRules& quote, std::size_t backslash, std::size_t opened,
                           std::size_t limit) const;

    // The escape's letter is at `at`; `unicode` where \u is still the quote's own escape.
    EscapeToken EscapeAfterBackslash(const QuoteRules& quote, std::size_t backslash, std::size_t at,
                                     bool unicode, std::size_t limit) const;

    // {H...} from `at`: up to U+10FFFF; Perl takes \x{} for a zero byte.
    EscapeToken Braced(std::size_t backslash, std::size_t at, EscapeToken::Kind kind,
                       bool emptyIsZero) const;

    // A backslash before `at` that the quote gives no meaning.
    EscapeToken Unknown(const QuoteRules& quote, std::size_t at, std::size_t limit) const;

    // Text, read once for the page and for kept code alike (text_items.cpp): false, and in
    // refusal_ why, where what it writes cannot be known; at_ is past what was read and its
    // text written. The page refuses there, kept code keeps the piece as code. Refuses only
    // where the script itself would be, in its spaces and comments, and where a variable that
    // the page replays would be.
    bool Refusing(std::size_t at, RefusalKind kind = RefusalKind::NotLiteral);
    bool ReadExpression();
    // A literal, a parenthesised expression of them, a heredoc, a number, a constant, a
    // character code, and for the page a variable given only literals.
    bool ReadItem();
    bool ReadLiteral(const QuoteRules& quote, std::size_t opened, std::size_t end);
    // A byte of the literal that is no run, quote or escape: a line end, a sigil, a marker.
    bool ReadSpecial(const QuoteRules& quote, std::size_t opened, std::size_t limit);
    bool HeredocBodyText();  // the body of the heredoc last stepped over
    // A code point from an escape: a character in the languages that read characters, a byte
    // in the others; \u in a language of bytes writes UTF-8 whatever its source is.
    bool WriteCharacter(EscapeToken::Kind kind, std::uint32_t code);

    // Heredocs (heredoc.cpp).
    struct Line {
        std::size_t start;
        std::size_t end;    // before its line end
        std::size_t after;  // after its line end
    };

    Line LineAt(std::size_t start) const;

    bool HeredocMarkerByte(unsigned char c) const;

    // <<END, <<"END" and <<'END' in the language's own marking, stepped over, its body noted
    // in steppedHeredoc_; false, at_ where it was, where the opener starts none.
    bool Heredoc();

    // Where the body of the heredoc last stepped over stands.
    struct SteppedHeredoc {
        const QuoteRules* quote = nullptr;
        std::size_t opened = 0;
        std::size_t body = 0;
        std::size_t textEnd = 0;
        std::string_view indentation;
        bool dropsCrBeforeLf = false;
    };

    // Variables (variables.cpp).
    std::size_t VariableName();

    Variable* Find(std::string_view name);

    // [declaration] name = expression, name += expression; Perl's chomp(my $x = ...) and
    // chomp($x). When replaying, the expression is written; otherwise only checked and kept.
    bool Assignment(const Variable* replaying);

    bool VariableItem();

    // Refuses an assignment to a name the engine keeps for itself (rules_.reservedNames), or
    // notes it until a use of the module that reserves it.
    void ReservedName(std::string_view name, std::string_view declaredWith, std::size_t at);
    // A use of a module, at `start`: refused where it changes the script beyond what is read
    // here, or putting its reserved names in force.
    void UsedModule(std::string_view module, std::size_t start);

    // Writes the variable's value by reading its statements again; at_ is left as it was.
    void Replay(const Variable& variable, std::size_t at);
    // A variable read inside an assignment that is only checked: its value is not written,
    // but counts towards the size of the one assigned.
    void CountVariable(Variable& variable, std::size_t at);
    // After "=", the assigned name and a join: "$h = $h . ..." adds to $h as ".=" does, and
    // is read so, which keeps a long run of them from nesting.
    bool SkipOwnNameAndJoin(std::string_view name);
    static constexpr std::size_t kLargestVariable = std::size_t{1} << 30;

    // "$name" in a string whose $ is at at_, and Php's "{$name}"; false for a $ that starts
    // no variable. Refused where the variable is undefined or more than a name is read.
    bool InterpolatedVariable(Interpolation interpolation);
    bool PerlInterpolatedVariable();

    // A "#!" line (shebang.cpp).
    void Shebang();

    // Documentation blocks and the end of the code, at the start of a line (line_start.cpp).
    void LineStart();

    // use and no, exit, a final 1;, binmode on the output and $| = 1 (pragmas.cpp).
    bool Pragma();
    // use VERSION (perl_use_arguments.cpp): from 5.11 on, strict as use strict turns it on.
    void UseVersion(std::string_view arguments, std::size_t start, bool use);

    std::string_view text_;
    const ScriptForm& form_;
    const LiteralRules& rules_;
    LineEncoding encoding_;
    CharacterWriter write_;
    const ReverseSink& sink_;
    scan::Level level_;
    bool byCharacter_;
    bool keepCode_;
    bool inCode_ = false;           // the template is in a block of code
    bool afterClose_ = false;       // right after a close marker
    std::string tail_;              // the last bytes of text written, where a marker could start
    std::size_t tailFromPage_ = 0;  // how many of them the page's own text wrote
    std::span<const EncodedChar> extraLineEnds_;
    scan::Wanted markerStarts_;
    std::deque<Specials> specials_;          // held by the scanners
    std::array<bool, 256> mayStartSpace_{};  // the first bytes of blanks, line ends, comments
    std::array<bool, 256> isBlank_{};        // the blanks of this lexer
    std::array<bool, 256> joins_{};          // the operators that join two texts
    std::array<bool, 256> frameLineStarts_{};
    std::array<bool, 256> mayOpenMarker_{};  // a marker's first byte, in either case
    scan::Wanted mayOpenMarkerBytes_;        // the same bytes as a search, if they fit
    scan::Wanted markerSecondBytes_;  // every marker's second byte, in either case, if they fit

    std::size_t at_ = 0;
    bool lineStart_ = true;
    bool trimWhitespace_ = false;      // by a Jsp page directive
    bool expressionsIgnored_ = false;  // likewise
    bool afterMarker_ = true;
    std::size_t heredocLineEnd_ = kNone;
    std::size_t heredocBodyEnd_ = kNone;
    std::string_view perlLineEnd_;
    std::size_t constantBytes_ = 0;
    Refused refusal_{RefusalKind::NotLiteral, 0};  // why ReadLiteral gave false
    bool readUnicodeFirst_ = false;  // a literal read since held a \uHHHH read before lexing
    SteppedHeredoc steppedHeredoc_;
    std::size_t constantDepth_ = 0;
    std::vector<Variable> variables_;

    std::size_t horizon_ = kNone;      // in a replayed statement, its start: what it sees
    std::size_t countedBytes_ = 0;     // the variables read in the assignment checked
    std::string_view declaring_;       // the name that assignment declares, if it does
    bool expressionIsNumber_ = false;  // the last expression read gives a number
    bool variableIsNumber_ = false;    // the last variable read holds one

    std::size_t scopeFloor_ = 0;      // the variables of the enclosing scopes, which are not read
    std::size_t functionAt_ = kNone;  // the invoked function whose body is read, which "}" ends
    bool strict_ = false;             // after a strictness directive, in its program or function
    bool prologue_ = false;           // where a directive may stand
    bool afterLineEndOnly_ = false;   // the last statement was ended by a line end, not by ";"
    int assigning_ = 0;
    std::size_t depth_ = 0;
    std::size_t nextTagEnd_ = kNone;
    std::size_t nextRunat_ = kNone;
    std::size_t lastNonAscii_ = kNone;  // one past the script's last byte above 0x7f, or 0
    std::size_t asciiOnlyFrom_ = kNone;
    bool inEcho_ = false;           // in the expression of an echo marker
    bool encodingUnnamed_ = false;  // the server's configuration picks the page's encoding
    // "<t:" and "</t:" for each prefix a tag library directive declares: tags the template's
    // parser reads, which kept code protects in the text it writes.
    std::vector<std::string> tagOpeners_;
    std::size_t checkedAt_ = 0;   // how far the script was read at the last check
    std::size_t checkedOut_ = 0;  // and how much of text_out_ it held
    // What runs code when a value is printed, noted once the first print needs it: whether any
    // value may, the names the script declares as code, and by name whether every declaration
    // of it has a type printed plainly.
    bool codeNoted_ = false;
    bool anyValueRunsCode_ = false;
    std::vector<std::string_view> codeNames_;
    std::unordered_map<std::string_view, bool> typedNames_;
    std::array<bool, 256> mayStartQuietText_{};  // a string's or comment's first byte
    struct QuoteStops {
        const QuoteRules* quote;
        scan::Wanted stops;  // the bytes where a string of it may end
    };
    std::vector<QuoteStops> quoteStops_;
    bool inScriptElement_ = false;       // after a <script> line, before its </script>
    bool programOfItsOwn_ = false;       // JavaScript that no <script> line may frame
    bool pageOfScriptElements_ = false;  // the script starts with a <script> line
    bool mustDeclare_ = false;
    bool strictVarsExplicit_ = false;  // a use or no strict named vars, which use VERSION keeps
    bool strictByVersion_ = false;     // a use VERSION of 5.11 or later turned strict on
    bool fatalWarnings_ = false;       // a use warnings made some warnings errors
    bool statementOpen_ = false;  // a statement has begun and no semicolon ended it            //
                                  // an undeclared variable is an error (Perl's use strict)
    // By entry of rules_.reservedNames: whether its module is used, and its first assignment
    // before that.
    std::vector<bool> reservedInForce_;
    std::vector<std::size_t> reservedAssignedAt_;
    std::deque<QuoteRules> quoteLike_;
    std::deque<std::string> quoteLikeEscapes_;
    int holdLastByte_ = 0;
    std::string text_out_;
    std::string scratch_;
    std::string* out_ = &text_out_;
    std::vector<FastShape> fastShapes_;
    std::vector<const Specials*> fastSpecials_;  // each shape's quote's
    std::vector<PlainReader> fastReaders_;       // and the reader of its literals
    std::array<bool, 256> fastHeadStarts_{};
    std::size_t lastShape_ = 0;  // the one FastShapeAt read last
    // The first bytes of the heads that FastPrint may read after a line end alone, as Code()
    // would: none that starts a space or comment, a frame line, a separator or the close.
    std::array<bool, 256> fastRunHeads_{};
    std::string fastText_;
    const directive::PageScan* pageScan_ = nullptr;
};

}  // namespace tarnwick::reverse

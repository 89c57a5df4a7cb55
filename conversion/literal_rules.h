#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "conversion/codec.h"

namespace tarnwick {

// What a backslash before a character with no meaning of its own stands for.
enum class UnknownEscape { Kept, Dropped, Refused };

enum class HexEscape {
    None,
    TwoDigits,       // \xHH, exactly two (JavaScript)
    UpToTwo,         // \xH or \xHH (Php)
    UpToTwoOrBraced  // \x, \xH, \xHH or \x{...} (Perl)
};

enum class OctalEscape {
    None,
    UpToByte,  // \7, \77, \377: a third digit only after 0 to 3 (Java, JavaScript)
    Greedy     // up to three digits, whatever their value (Php, Perl)
};

// Texts inside a literal that run code instead of standing for themselves.
enum class Interpolation { None, Php, Perl, Template };

// The rules of one kind of string literal.
struct QuoteRules {
    char quote;
    bool doubledQuote = false;  // two quotes stand for one, and there are no other escapes
    bool backslash = false;     // backslash escapes
    // Pairs of the character after the backslash and the byte it stands for.
    std::string_view simpleEscapes = {};
    // Characters whose escape is a case change or a name lookup rather than a text.
    std::string_view refusedEscapes = {};
    UnknownEscape unknown = UnknownEscape::Kept;
    HexEscape hex = HexEscape::None;
    OctalEscape octal = OctalEscape::None;
    bool unicodeFour = false;    // \uHHHH
    bool unicodeBraced = false;  // \u{H...}
    Interpolation interpolation = Interpolation::None;
    bool multiline = false;               // a raw line end is part of the text
    bool normalisesLineEnds = false;      // ... and CR LF or CR in it stands for LF
    bool backslashJoinsLines = false;     // a backslash before a line end writes nothing
    bool zeroBeforeDigitRefused = false;  // \0 then a digit is an octal escape, refused
};

// What a template does where one of its markers stands in its text.
enum class TextAction {
    Code,        // a block of statements up to the close marker
    Echo,        // one expression, written, up to the close marker
    Skip,        // nothing is written up to `close` (comments)
    Directive,   // nothing is written up to `close`, if the form's table knows its attributes
    Refuse,      // runs something that is no literal
    Writes,      // stands for `writes`
    Expression,  // an expression of the container's: a string literal is written, nothing else read
};

struct TextMarker {
    std::string_view open;
    TextAction action;
    std::string_view close = {};
    std::string_view writes = {};
    bool blankAfter = false;  // only when a blank, a line end or the end follows
    // What a template that keeps the code does with a marker it cannot read: copies it, up to
    // `close` where there is one (a declaration), or just the marker (actions, expressions).
    bool kept = false;
    // Read so only while the page reads its expressions: where a directive turns them off,
    // the marker is text as it stands.
    bool expressionsRead = false;
};

// An attribute that a directive may carry and still leave the page as its text stands; with
// values, only those (compared ignoring case).
// How an attribute's value names the encoding the engine reads the script in and writes it
// out in.
enum class CharsetValue {
    None,
    Name,         // "UTF-8"
    ContentType,  // "text/html; charset=UTF-8"
    CodePage,     // a Windows code page number: 65001
};

struct DirectiveAttribute {
    std::string_view name;
    std::span<const std::string_view> values = {};
    bool (*accepts)(std::string_view value) = nullptr;  // a value the engine reads as meant
    std::string_view trimsBlankTextWhen = {};      // the value that drops template text of blanks
    std::string_view ignoresExpressionsWhen = {};  // the value that makes expressions text
    // Across a page's directives an attribute may be given again only with the same value; one
    // that repeats may take another, and one given once may not be given again at all.
    enum class Repeated { SameValue, AnyValue, Never } repeated = Repeated::SameValue;
    CharsetValue charset = CharsetValue::None;
    // A content type's parameter, in exactly this case, that names the script's own encoding
    // too; written otherwise it names only the output's ("charset=" for Jasper).
    std::string_view sourceCharsetParameter = {};
};

// A directive the reverse reads: its name (empty for one of attributes only) and attributes.
struct DirectiveRule {
    std::string_view name;
    std::span<const DirectiveAttribute> attributes;
};

// A document of lines whose quoting is chosen at its start, by its marker: a bare one or one in
// double quotes takes the escaped quote, one in single quotes the raw one.
struct HeredocRules {
    std::string_view opener;             // "<<<"
    std::span<const QuoteRules> quotes;  // raw, then escaped
    std::string_view indentMark = {};    // "~" after the opener: lines lose the end's indentation
    bool alwaysIndented = false;         // every body loses its end line's indentation
    bool indentationOfOneKind = false;   // the end's indentation is all tabs or all spaces
    bool blanksBeforeMarker = false;
    bool blanksBeforeQuotedMarker = false;  // before a quoted one only
    bool backslashQuotesMarker = false;     // <<\NAME, as <<'NAME'
    // A marker is a name whose bytes above 0x7f count as letters, in quotes too; otherwise a
    // quoted marker may be any text of its line.
    bool markerIsLabel = false;
    // The body starts on the line after the marker's, after the bodies of the markers before it
    // there, and the statement goes on after the marker. Otherwise the marker ends its line,
    // and the statement goes on after the end marker.
    bool bodyAfterLine = false;
    bool endMayBeFollowed = false;  // code may follow the end marker on its line
    bool lastLineEndIsText = false;
};

// What a "#!" line at the start of a script is to the language.
enum class Shebang {
    None,              // nothing of its own
    Skipped,           // a line the lexer passes over (node)
    SkippedWithBreak,  // passed over with its line end (Php, before any text)
    Switches,          // names the interpreter, whose switches change how it runs (Perl)
};

// What the engine makes of a script saved in UTF-16.
enum class Utf16Source {
    Characters,           // reads its characters, whatever the page is written in
    AnsweredInItUnnamed,  // ... and answers in UTF-16 where the script names no encoding
    Bytes,                // reads the bytes as they stand: no code of the script's is seen
};

// A statement that writes its arguments, then writesAfter.
struct Printer {
    std::string_view name;
    std::string_view writesAfter = {};
    bool needsParentheses = false;
    bool takesList = false;           // arguments separated by commas
    bool takesTrailingComma = false;  // ... and one more after the last
    bool numbersAreCodes = false;     // a number argument writes the character it names
    bool takesNoArguments = false;    // an empty call compiles and runs
    // Parentheses right after the name hold all the arguments (Perl's print); an empty pair
    // prints a variable.
    bool parenthesesOptional = false;
};

// Names the engine itself gives a meaning that a variable of the script does not take over: an
// assignment to one does not hold the literal (or is an error), or changes what is printed.
// They count for the declarations listed ("" for an assignment without one), and, with a
// module, from anywhere in the script once a `use` names it.
struct ReservedNames {
    std::span<const std::string_view> declarations;
    std::span<const std::string_view> names;
    std::string_view module = {};
    bool refusedAsError = false;  // the engine refuses the script; otherwise it runs otherwise
};

struct NamedText {
    std::string_view name;
    std::string_view text;
};

// What makes printing a value run the script's own code besides a call, which would print
// before the rest of its statement: kept code keeps such a print whole.
struct ImplicitCode {
    // Any value, once the script holds one of these words (a conversion to text, a property or
    // index read that it declares, a file that it includes).
    std::span<const std::string_view> anyValueWith = {};
    // Words that run code where they stand among a print's pieces.
    std::span<const std::string_view> wordsRun = {};
    // Names the script declares after one of these words, named bare (a Function, a Property
    // Get: the name after its accessor's).
    std::span<const std::string_view> declaredBy = {};
    std::span<const std::string_view> accessors = {};
    // Where names have types: any name the script does not declare with one of these types only,
    // whose values print without running code, but for the names of plain values. Words that
    // stand before values, never types.
    std::span<const std::string_view> typesPrintedPlainly = {};
    std::span<const std::string_view> namesPrintedPlainly = {};
    std::span<const std::string_view> wordsBeforeValues = {};
};

// How a language writes text: its print statements, literals and the rest of what a line of a
// script may hold, as the language's own lexer reads it.
struct LiteralRules {
    std::span<const Printer> printers;
    std::span<const QuoteRules> quotes;
    std::string_view concatenation;  // operators joining two texts
    std::span<const NamedText> constants = {};
    bool printersIgnoreCase = false;
    bool constantsIgnoreCase = false;
    bool characterCodes = false;     // Chr(n) and ChrW(n)
    bool codePoints = false;         // reads its source as characters, and escapes name them
    bool semicolonRequired = false;  // after every statement
    char statementSeparator = ';';   // between statements on one line
    bool semicolonEnds = true;       // a semicolon ends a statement, as well as the separator
    // A comment that is a word ("rem") is a statement of its own: after another statement
    // on its line it needs the separator first.
    std::span<const std::string_view> lineComments = {};
    bool blockComments = false;  // /* ... */
    // The block markers that may also stand at the start or end of a statement's line.
    std::string_view blockOpen = {};
    std::string_view blockClose = {};
    bool scriptElement = false;  // <script ...> and </script> lines
    bool runsInBrowser = false;  // what it does not model is the browser's, not a server's
    // Texts that end the script block or element wherever they stand, or that the server
    // replaces before the language sees the line.
    std::span<const std::string_view> outsideLiterals = {};
    // Characters that end a literal, though they are no quote of ours.
    std::span<const EncodedChar> endsLiteral = {};
    // Characters that, after a backslash, continue the literal on the next line.
    std::span<const EncodedChar> lineContinuations = {};
    // \uHHHH (any number of u) is read before the lexer sees the text: in literals, where it
    // may stand for the quote, and in comments, where it may end one.
    bool unicodeEscapesBeforeLexing = false;
    // What the container writes as the close marker where it stands in a literal: "%\>".
    std::string_view quotedClose = {};
    // Literals of characters, not text, that code may hold (Java's 'c').
    std::span<const QuoteRules> characterQuotes = {};
    // The most bytes one expression of literals may write (a Java class file's string
    // constant, in modified UTF-8); 0 for no limit.
    std::size_t longestConstant = 0;
    // The lines of the form's own exact frame may stand among its code (Jsp's group classes).
    bool frameLinesAmongCode = false;

    // A template: text outside the markers is written as it stands.
    std::span<const TextMarker> textMarkers = {};
    bool closeTakesLineEnd = false;  // one line end right after the close marker is not text
    // A piece of text of at most this many UTF-16 units is written a unit at a time, which
    // turns each half of a character past U+FFFF into "?".
    std::size_t textWrittenByUnitsUpTo = 0;
    bool byteOrderMarkIsText = false;
    bool byteOrderMarkNamesEncoding = false;  // UTF-8's mark is read as naming UTF-8
    // Where the script names no encoding to read it in, the server's configuration chooses
    // the one its page is sent in: only ASCII is known to come out as written.
    bool serverChoosesUnnamedEncoding = false;
    Utf16Source utf16Source = Utf16Source::Characters;
    bool carriageReturnEndsLines = true;
    bool lineEndEndsStatements = false;
    bool underscoreJoinsLines = false;  // " _" before a line end continues the statement
    bool lineEndSeparates = false;      // between statements, as a semicolon does
    bool htmlCloseComment = false;      // "-->" at the start of a line
    bool hashBracketRefused = false;    // "#[" is an attribute, not a comment
    const HeredocRules* heredoc = nullptr;
    // Variables that hold only literals: how they are declared, named and added to.
    std::span<const std::string_view> declarations = {};
    char sigil = 0;
    std::string_view appendOperator = {};
    Shebang shebang = Shebang::None;
    bool podBlocks = false;   // a line starting "=word" opens documentation, up to "=cut"
    bool endMarkers = false;  // a line starting __END__ or __DATA__ ends the code
    bool chomp = false;       // chomp(my $x = ...) and chomp($x) drop a last line end
    // use and no, binmode on the output, $| = 1, exit and a bare 1 statement.
    bool pragmas = false;
    std::string_view outputHandle = {};  // may stand between a printer and its arguments
    bool endEndsStatement = false;       // the last statement needs no semicolon
    // A semicolon may follow the expression of an echo marker (<?= "a"; ?>).
    bool echoTakesSemicolon = false;
    // The expression of an echo marker is put in a call on its line, whose end a line comment
    // that runs to the close marker takes too (Jasper's out.print(...);).
    bool echoWrappedOnItsLine = false;
    // A statement ends with its semicolon before the close marker too; elsewhere the
    // marker ends it.
    bool closeNeedsSemicolon = false;

    // The bytes that separate tokens in code; any other control byte there is an error.
    std::string_view blanks = " \t\v\f";
    bool crLfReadAsLf = false;        // the lexer reads a CR LF anywhere, literals too, as LF
    bool quoteLikeOperators = false;  // q and qq with a delimiter of the script's choosing
    // Directives, and whether their names and attributes are compared ignoring case.
    std::span<const DirectiveRule> directives = {};
    bool directivesIgnoreCase = false;
    // A page has one directive at most, and it stands first: before any text or code.
    bool directiveOnlyFirst = false;
    // The server looks for the directives that name the encoding before it parses the page,
    // in code and its strings too (Jasper): one there is refused.
    bool directivesScannedAnywhere = false;
    // The directive whose prefix attribute names tags the template's parser reads ("taglib").
    std::string_view tagLibraryDirective = {};
    // A start tag with runat="server" is a control the server runs, not text.
    bool serverElementsRefused = false;
    // Declarations a name may have only once, and those whose variable is never assigned again.
    std::span<const std::string_view> singleDeclarations = {};
    std::span<const std::string_view> constantDeclarations = {};
    std::span<const ReservedNames> reservedNames = {};
    // Modules whose import changes how the rest compiles or prints (strict, fatal warnings,
    // output layers): what the script prints then depends on code the reverse cannot see.
    std::span<const std::string_view> modulesThatChangeTheScript = {};
    bool declarationRequired = false;  // a variable is declared before it is assigned
    ImplicitCode implicitCode = {};
    // Statements that print nothing and must come first in the page, after its directives
    // (VBScript's Option Explicit); words are compared ignoring case, a space stands for blanks.
    std::span<const std::string_view> openingStatements = {};
    // A function expression called where it stands, its body read as top-level statements.
    bool invokedFunctions = false;
    // Directives that make the code after them strict, first in a program or a function's body,
    // and what that changes: the quotes' escapes, and names no variable may take. An undeclared
    // name may not be assigned either.
    std::span<const std::string_view> strictDirectives = {};
    std::span<const QuoteRules> strictQuotes = {};
    std::span<const std::string_view> strictReserved = {};
    // Variables the engine refuses to have assigned ($this, and $GLOBALS as a whole).
    std::span<const std::string_view> unassignable = {};
    // A decimal integer up to this one prints its digits; none where empty.
    std::string_view largestPrintedInteger = {};
    // The join adds two numbers (+ in JavaScript and Java): a number is text only after a text.
    bool joinAddsNumbers = false;
    // The declarations of a variable that holds a number (Java's int); the others hold texts.
    std::span<const std::string_view> numberDeclarations = {};
};

}  // namespace tarnwick

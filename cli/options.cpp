/*
 * Turns the command line into an Options value or one usage error, and builds the help text. The
 * parser walks the arguments once, left to right; an option that needs a value takes it from its
 * own argument or moves the shared position past the next one. A problem is kept as a message that
 * ends the walk. Checks on how options combine wait until the walk is over, so that their order
 * does not matter, and the style is looked up last because it depends on the form. The help text
 * is built from the form table on first use and then kept.
 */
#include "cli/options.h"

#include <charconv>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "conversion/ascii.h"
#include "conversion/script_reverse.h"
#include "fileio/path_text.h"

namespace tarnwick {
namespace {

// The text after `indent` blanks, wrapped between words within 80 columns.
std::string Wrapped(std::string_view text, std::size_t indent) {
    // The column counts bytes, indent included. At column 70 a word of 9 still fits, as 70 + 1 + 9
    // is 80, while one of 10 goes to a new line.
    std::string out(indent, ' ');
    std::size_t column = indent;
    bool first = true;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // With no blank left, the whole rest is dropped to end the loop: npos + 1 wraps to 0,
        // which would remove nothing and loop for ever.
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
        // The first word is placed without this test, so a long one does not leave an empty line
        // above it. Later lines start two blanks deeper than the first.
        if (!first && column + 1 + word.size() > 80) {
            out += "\n" + std::string(indent + 2, ' ');
            column = indent + 2;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        first = false;
    }
    return out + "\n";
}

// Built from the form table, so that every form and style is listed.
std::string MakeUsage() {
    std::string kinds;
    std::string styles;
    int number = 0;
    for (const ScriptForm& form : ScriptForms()) {
        kinds += number == 0 ? "" : ", ";
        // Counting up before printing starts the list at 1, the number --kind takes for the first
        // form.
        kinds += std::to_string(++number) + " " + std::string(form.name);
        styles += Wrapped(std::string(form.plainName) + ": " + StyleNames(form), 18);
    }
    // Wrapped ends its text with a line feed, so the literal after each call starts on a line of
    // its own.
    return "Usage: tarnwick-convert [--kind N | --form NAME] [--style NAME] [--exact]\n"
           "                        [-o OUT] [FILE | -]\n"
           "       tarnwick-convert --reverse [--keep-code] [--kind N | --form NAME]\n"
           "                        [--encoding NAME] [-o OUT] [FILE | -]\n"
           "Turns a text file (as a rule a piece of HTML) into a script that writes it back\n"
           "line by line, or, with --reverse, a script back into the text it writes.\n"
           "\n"
           "  --kind N        the script form by number:\n" +
           Wrapped(kinds + "; any other integer acts as 1", 18) +
           "  --form NAME     the script form by name (any case; the default is the first):\n" +
           Wrapped(PlainFormNames(), 18) +
           "  --style NAME    how the script writes the page (the first is the default):\n" +
           styles +
           "  --exact         escape so that the script writes the page back byte for byte,\n"
           "                  line ends included\n"
           "  --reverse       write what the script's print statements write when it runs;\n"
           "                  the form is the file name's (.php, .asp, .jsp...) or is\n"
           "                  recognised from the statements, unless given\n"
           "  --keep-code     with --reverse, turn the script into a template that prints\n"
           "                  the same: literal prints become text, other statements stay\n" +
           Wrapped("code (" + KeptFormNames() + ")", 18) +
           "  --encoding NAME with --reverse, the script's encoding: UTF-8, GB18030 or\n"
           "                  Windows-1252 (any case), instead of the one its bytes suggest;\n"
           "                  needed where they read as different pages in two of them\n" +
           "  -o OUT, --output=OUT\n"
           "                  write to OUT (replaced only once everything is written)\n"
           "                  instead of standard output; - is standard output\n"
           "                  (./- names a file called -)\n"
           "  --help          show this help and exit\n"
           "  --version       show the version and exit\n"
           "\n"
           "With no FILE, or when FILE is -, standard input is read. A script's lines end in\n"
           "CR LF, except inside a heredoc, whose lines keep the page's line ends; --reverse\n"
           "writes what the script prints, and --keep-code keeps the script's line ends.\n"
           "Exit status: 0 on success, 1 when a file cannot be read or written or a script\n"
           "line is not a literal, 2 on a usage error.\n";
}

// Any integer chooses a form: 1 to 6 their own, every other one (however large) the first.
std::optional<const ScriptForm*> ParseKind(std::string_view text) {
    // This copy loses its sign just for the check, so "-" alone, "+-5" and "3x" are refused, while
    // "-5" passes as an integer.
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // from_chars reads a leading minus but not a plus, so "+3" has to become "3" first.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    long long kind = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kind);
    // The text is known to be one whole integer, so the only error left is a number too large for
    // long long. That becomes 0 and so picks the first form, as any number outside the table does.
    return &FormNumbered(error == std::errc() ? kind : 0);
}

// Good for one Run, since the position and the error are not reset. The arguments must be non-null
// C strings that outlive it.
class Parser {
  public:
    explicit Parser(std::span<const char* const> args) : args_(args) {}

    // Help and version return at once, before the checks on combinations: "--reverse --exact
    // --help" shows the help. An error met earlier has already ended the loop, so it wins over a
    // later --help.
    std::expected<Options, CommandFailure> Run() {
        while (at_ < args_.size() && error_.empty()) {
            const std::string_view arg = args_[at_++];
            if (arg == "--help" || arg == "-h") {
                options_.action = Options::Action::Help;
                return options_;
            }
            if (arg == "--version") {
                options_.action = Options::Action::Version;
                return options_;
            }
            if (arg == "--") {
                // After "--" whatever follows is a file name, even if it starts with a dash. A
                // lone "-" needs no such help, as the size test below sends it to Input.
                while (at_ < args_.size() && error_.empty()) {
                    Input(args_[at_++]);
                }
            } else if (arg.size() > 1 && arg.front() == '-') {
                Option(arg);
            } else {
                Input(arg);
            }
        }
        if (error_.empty() && options_.reverse && options_.exact) {
            Error("--exact has no meaning with --reverse");
        }
        if (error_.empty() && options_.scriptCharset && !options_.reverse) {
            Error("--encoding works only with --reverse: a page's encoding is found from it");
        }
        if (error_.empty() && options_.keepCode && !options_.reverse) {
            Error("--keep-code works only with --reverse");
        }
        // This can be checked only for a form that was given: otherwise options_.form is just the
        // default, and the real form is recognised later from the script.
        if (error_.empty() && options_.keepCode && options_.formChosen &&
            !CanKeepCode(*options_.form)) {
            Error("--keep-code: " + NoTemplateMessage(*options_.form));
        }
        // Looked up after the loop, so that "--style X --form Y" finds X among the styles of Y.
        if (error_.empty() && styleName_) {
            Style(*styleName_);
        }
        if (!error_.empty()) {
            return std::unexpected(UsageFailure(PathText(error_), true));
        }
        return options_;
    }

  private:
    void Option(std::string_view arg) {
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                // The value must be taken before the name is cut, as both are views of the same
                // argument. The first "=" splits, so "--output=a=b" gives "a=b", and "--output="
                // gives an empty value rather than the next argument.
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        } else if (arg.starts_with("-o=")) {
            // Short options take what follows as it is, so this would write a file named "=x";
            // that is almost never what was meant.
            const std::string value(arg.substr(3));
            Error("-o=" + value + " would write a file named \"=" + value + "\": write -o " +
                  value + " or --output=" + value + " (or -o ./=" + value + " for that name)");
            // Going on would reach the last branch below, whose message about an unknown option
            // would replace this one.
            return;
        } else if (arg.starts_with("-o") && arg.size() > 2) {
            // "-oout.php" is read as -o with the value "out.php".
            inlineValue = arg.substr(2);
            arg = "-o";
        }
        // A switch written with a value, such as "--exact=1", matches none of these three branches
        // and ends up as an unknown option.
        if (arg == "--exact" && !inlineValue) {
            options_.exact = true;
        } else if (arg == "--reverse" && !inlineValue) {
            options_.reverse = true;
        } else if (arg == "--keep-code" && !inlineValue) {
            options_.keepCode = true;
        } else if (arg == "--encoding") {
            // When the value is missing, Value has already set the error; neither branch then
            // runs, and its message stands. The other options with a value rely on the same.
            if (const auto value = Value(arg, inlineValue); value && options_.scriptCharset) {
                Error("the encoding may be given only once");
            } else if (value) {
                Encoding(*value);
            }
        } else if (arg == "--kind" || arg == "--form") {
            const auto value = Value(arg, inlineValue);
            if (value) {
                Form(arg, *value);
            }
        } else if (arg == "--style") {
            if (const auto value = Value(arg, inlineValue); value && styleName_) {
                Error("the style may be chosen only once");
            } else if (value) {
                // Kept as text for now, since a form given later may change which styles exist.
                styleName_ = std::string(*value);
            }
        } else if (arg == "-o" || arg == "--output") {
            const auto value = Value(arg, inlineValue);
            if (value && outputGiven_) {
                Error("only one output may be given");
            } else if (value) {
                // A flag of its own is needed because "-" leaves the output empty, as if none were
                // given; with it, "-o - -o x" is still refused.
                outputGiven_ = true;
                // "-" is standard output, as it is standard input for FILE.
                options_.output = *value == "-" ? std::nullopt : std::optional<std::string>(*value);
            }
        } else {
            Error("unknown option " + std::string(arg));
        }
    }

    // The names the encodings are shown by, and their usual other spellings.
    void Encoding(std::string_view value) {
        static constexpr std::pair<std::string_view, Charset> kNames[] = {
            {"UTF-8", Charset::Utf8},
            {"UTF8", Charset::Utf8},
            {"GB18030", Charset::Gb18030},
            {"GBK", Charset::Gb18030},
            {"Windows-1252", Charset::Windows1252},
            {"CP1252", Charset::Windows1252},
        };
        // Case is ignored, so "gbk" and "GB18030" both choose Charset::Gb18030.
        for (const auto& [name, charset] : kNames) {
            if (ascii::SameIgnoringCase(name, value)) {
                options_.scriptCharset = charset;
                return;
            }
        }
        Error("unknown encoding \"" + std::string(value) + "\" (UTF-8, GB18030 or Windows-1252)");
    }

    void Form(std::string_view option, std::string_view value) {
        // Both options share this flag, so "--kind 1 --form NAME" is refused even when the two
        // agree.
        if (formChosen_) {
            Error("the script form may be chosen only once (--kind or --form)");
            return;
        }
        formChosen_ = true;
        options_.formChosen = true;
        if (option == "--kind") {
            const auto form = ParseKind(value);
            if (!form) {
                Error("--kind needs an integer, not \"" + std::string(value) + "\"");
                return;
            }
            options_.form = *form;
        } else {
            const ScriptForm* form = FormNamed(value);
            if (form == nullptr) {
                Error("unknown form \"" + std::string(value) + "\" (" + PlainFormNames() + ")");
                return;
            }
            options_.form = form;
        }
    }

    // Needs the final form and the --reverse flag, so it must run after all arguments are read. A
    // null style would later mean the form's default, so a name that is not found has to be an
    // error here.
    void Style(const std::string& name) {
        const ScriptForm& form = *options_.form;
        if (options_.reverse) {
            Error("--style has no meaning with --reverse: every style is read back");
            return;
        }
        options_.style = form.StyleNamed(name);
        if (options_.style == nullptr) {
            Error("unknown style \"" + name + "\" for " + std::string(form.plainName) + " (" +
                  StyleNames(form) + ")");
        }
    }

    // A value in the same argument comes first. Otherwise the next argument is taken whatever it
    // looks like, which lets "--kind -1" and "-o -" work. Null means that the error is already
    // set.
    std::optional<std::string_view> Value(std::string_view option,
                                          std::optional<std::string_view> inlineValue) {
        if (inlineValue) {
            return inlineValue;
        }
        if (at_ < args_.size()) {
            return args_[at_++];
        }
        Error(std::string(option) + " needs a value");
        return std::nullopt;
    }

    void Input(std::string_view arg) {
        // The flag is needed because "-" is also the default input: "- page.html" counts as two
        // files.
        if (inputGiven_) {
            Error("only one input file may be given");
            return;
        }
        inputGiven_ = true;
        options_.input = std::string(arg);
    }

    // Does not stop anything itself: callers return or fall through, and Run tests for an empty
    // error_ before going on. A second call would replace the first message.
    void Error(std::string message) { error_ = std::move(message); }

    std::span<const char* const> args_;
    // The next argument to read, moved by both Run and Value, so that a value taken by an option
    // is not read again as an argument.
    std::size_t at_ = 0;
    Options options_;
    std::string error_;  // the first usage error
    bool formChosen_ = false;
    bool inputGiven_ = false;
    bool outputGiven_ = false;
    std::optional<std::string> styleName_;
};

}  // namespace

std::expected<Options, CommandFailure> ParseOptions(std::span<const char* const> args) {
    return Parser(args).Run();
}

std::string_view UsageText() {
    // Built once, on the first call, and kept until the program ends, so the returned view stays
    // valid.
    static const std::string usage = MakeUsage();
    return usage;
}

}  // namespace tarnwick

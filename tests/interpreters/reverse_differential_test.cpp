#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/script_encoding.h"
#include "conversion/script_reverse.h"
#include "support/batch_runs.h"
#include "support/runtimes.h"
#include "support/script_grammar.h"

// Scripts generated from a grammar of real constructs, each read back by the reverse and run by
// its engine (Jsp: deployed in the test run's Tomcat, one page a script, so each keeps its own
// directives): the reverse must refuse it or give exactly the engine's bytes. The seeds are fixed;
// TARNWICK_DIFF_SEED and TARNWICK_DIFF_COUNT choose others by hand, TARNWICK_DIFF_KNOWN_WRONG=1
// generates the constructs the reverse is known to read wrongly, and TARNWICK_DIFF_ONLY (names
// joined by commas) only those literals and statements; TARNWICK_DIFF_SHOW_REFUSALS=1 prints
// where each refused script was refused, TARNWICK_DIFF_SHOW_FAILURES how many wrong successes
// are shown (5), TARNWICK_DIFF_SHOW_CONSTRUCTS=1 how many scripts with each construct were read.
namespace tarnwick {
namespace {

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoull(value, nullptr, 0) : otherwise;
}

GrammarChoice ChoiceFromEnvironment() {
    GrammarChoice choice;
    choice.knownWrong = FromEnvironment("TARNWICK_DIFF_KNOWN_WRONG", 0) != 0;
    if (const char* only = std::getenv("TARNWICK_DIFF_ONLY")) {
        std::stringstream names(only);
        for (std::string name; std::getline(names, name, ',');) {
            choice.only.push_back(name);
        }
    }
    return choice;
}

// The scripts are written in UTF-8; what one names itself is what its server reads it in. The
// grammar names UTF-8 and ISO-8859-1 only, whose characters need no writer of the codecs'.
ReversedText ReverseAsTheFrontEndsDo(std::string_view script, const ScriptForm* form) {
    const EncodingDeclaration declaration = DeclaredEncodingOf(script, *form, LineEncoding::Utf8);
    if (declaration.refused) {
        return {.text = {}, .error = declaration.refused};
    }
    if (!declaration.declared) {
        return ReverseText(script, form, LineEncoding::Utf8);
    }
    const LineEncoding encoding = declaration.declared->encoding;
    EXPECT_NE(encoding, LineEncoding::Gb18030) << declaration.declared->name;
    return ReverseText(script, form, encoding,
                       WriterFor(declaration.declared->escaped, encoding, nullptr));
}

// Bytes as a C string would spell them, so that a line end or a stray byte shows.
std::string Shown(std::string_view bytes) {
    std::string shown = "\"";
    for (const unsigned char c : bytes) {
        if (c == '\\' || c == '"') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "";
            if (c != '\n' && c != '\r' && c != '\t') {
                shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
            }
        }
    }
    return shown + "\"";
}

std::string Joined(const std::vector<std::string_view>& names) {
    std::string joined;
    for (std::string_view name : names) {
        joined += (joined.empty() ? "" : ", ") + std::string(name);
    }
    return joined;
}

// What each script printed, or nothing with the reason in why.
using RunEach = std::function<std::optional<std::vector<RunResult>>(std::span<const std::string>,
                                                                    std::string& why)>;

// An engine that is a program on the path.
template <auto run>
RunEach OfProgram(std::string_view program) {
    return [program](std::span<const std::string> scripts, std::string& why) {
        if (std::optional<std::string> missing = MissingProgram(program)) {
            why = *missing;
            return std::optional<std::vector<RunResult>>();
        }
        return run(scripts);
    };
}

struct Differential {
    std::string_view form;
    RunEach run;
    std::uint64_t seed;  // the first of the test's fixed seeds
    std::uint64_t count;
};

void PrintTo(const Differential& d, std::ostream* out) {
    *out << d.form;
}

// Jasper compiles each Jsp page on its first request, a good part of a second: fewer pages.
const Differential kDifferentials[] = {
    {"php", OfProgram<RunPhpEach>("php"), 1000, 300},
    {"perl", OfProgram<RunPerlEach>("perl"), 2000, 500},
    {"javascript", OfProgram<RunNodeEach>("node"), 3000, 600},
    {"jsp", RunJspEach, 4000, 300},
};

class ReverseDifferential : public testing::TestWithParam<Differential> {};

TEST_P(ReverseDifferential, RefusesOrGivesTheEnginesBytes) {
    const Differential& d = GetParam();
    const std::uint64_t first = FromEnvironment("TARNWICK_DIFF_SEED", d.seed);
    const std::uint64_t count = FromEnvironment("TARNWICK_DIFF_COUNT", d.count);
    const GrammarChoice choice = ChoiceFromEnvironment();
    const bool showRefusals = FromEnvironment("TARNWICK_DIFF_SHOW_REFUSALS", 0) != 0;
    const std::uint64_t shownFailures = FromEnvironment("TARNWICK_DIFF_SHOW_FAILURES", 5);
    const ScriptForm* form = FormNamed(d.form);
    ASSERT_NE(form, nullptr);

    std::vector<GeneratedScript> generated;
    std::vector<std::string> scripts;
    for (std::uint64_t seed = first; seed < first + count; ++seed) {
        generated.push_back(GenerateScript(d.form, seed, choice));
        scripts.push_back(generated.back().text);
    }
    std::string why;
    const std::optional<std::vector<RunResult>> runs = d.run(scripts, why);
    if (!runs) {
        if (MissingProgramFails()) {
            FAIL() << why << " (CI needs every runtime)";
        }
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(runs->size(), scripts.size());

    std::size_t read = 0;
    std::size_t wrong = 0;
    std::map<std::string_view, std::pair<int, int>> readAndRefused;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const ReversedText reversed = ReverseAsTheFrontEndsDo(scripts[i], form);
        for (std::string_view name : generated[i].constructs) {
            ++(reversed.error ? readAndRefused[name].second : readAndRefused[name].first);
        }
        if (reversed.error) {
            if (showRefusals) {
                std::cout << "refused seed " << first + i << " at " << reversed.error->line << ":"
                          << reversed.error->column << " " << Shown(reversed.error->excerpt)
                          << "\n";
            }
            continue;
        }
        ++read;
        const RunResult& run = (*runs)[i];
        if (run.exitCode == 0 && run.out == reversed.text) {
            continue;
        }
        if (++wrong <= shownFailures) {
            ADD_FAILURE() << d.form << " seed " << first + i << " ("
                          << Joined(generated[i].constructs) << ")\nscript:  " << Shown(scripts[i])
                          << "\nengine:  "
                          << (run.exitCode == 0 ? Shown(run.out)
                                                : "fails (" + std::to_string(run.exitCode) +
                                                      "): " + Shown(run.out))
                          << "\nreverse: " << Shown(reversed.text);
        }
    }
    EXPECT_EQ(wrong, 0u) << "wrong successes among " << read << " scripts read of " << count;
    // A reverse that refused everything would pass the comparison: many scripts must be read
    // (the grammar makes refused ones too, on purpose).
    if (choice.only.empty()) {
        EXPECT_GE(read * 4, scripts.size()) << "only " << read << " of " << count << " read";
    }
    if (FromEnvironment("TARNWICK_DIFF_SHOW_CONSTRUCTS", 0) != 0) {
        for (const auto& [name, counts] : readAndRefused) {
            std::cout << "  " << name << ": " << counts.first << " read, " << counts.second
                      << " refused\n";
        }
    }
    RecordProperty("read", static_cast<int>(read));
    std::cout << d.form << ": " << read << " of " << count << " scripts read, " << wrong
              << " wrong\n";
}

INSTANTIATE_TEST_SUITE_P(Forms, ReverseDifferential, testing::ValuesIn(kDifferentials),
                         [](const testing::TestParamInfo<Differential>& info) {
                             return std::string(info.param.form);
                         });

// Each construct of every grammar is generated by some seed the test uses: a construct that is
// never made checks nothing.
TEST(ReverseDifferentialGrammar, EachEnabledConstructIsGenerated) {
    for (const Differential& d : kDifferentials) {
        const std::string_view form = d.form;
        std::vector<std::string_view> seen;
        for (std::uint64_t seed = d.seed; seed < d.seed + d.count; ++seed) {
            for (std::string_view name : GenerateScript(form, seed).constructs) {
                seen.push_back(name);
            }
        }
        for (const Construct& construct : GrammarConstructs(form)) {
            if (construct.knownWrong.empty()) {
                EXPECT_NE(std::ranges::find(seen, construct.name), seen.end())
                    << form << ": " << construct.name;
            }
        }
    }
}

TEST(ReverseDifferentialGrammar, TheSameSeedGivesTheSameScript) {
    for (std::string_view form : GrammarForms()) {
        EXPECT_EQ(GenerateScript(form, 42).text, GenerateScript(form, 42).text);
        EXPECT_NE(GenerateScript(form, 42).text, GenerateScript(form, 43).text);
    }
}

}  // namespace
}  // namespace tarnwick

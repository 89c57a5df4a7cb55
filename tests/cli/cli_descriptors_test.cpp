/*
 * Runs the converter as a child process under unusual descriptors and arguments, and compares its
 * exit code, its messages and, where files matter, the whole folder afterwards. Most of the setup
 * happens in the inChild hook, which runs in the child before the converter starts, so the test
 * runner's own descriptors, folder and user stay as they are. The first test walks a table of
 * shell-like commands; the later ones build a late pipe, names with control characters and a
 * process that hangs. A hook that fails leaves with an exit code of its own, which then fails the
 * comparison.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "convert_process.h"
#include "folder_test.h"

// The converter's own descriptors turned against it: output fed back as its input, standard
// input named as the output, descriptors it opened itself, non-blocking input, and names and
// script lines that hold terminal control characters.
namespace tarnwick {
namespace {

// The placeholder is replaced by Fill just before the comparison, as the folder's path is known
// only at run time.
const QByteArray kBothInAndOut =
    "Input file \"{dir}/page.html\" is the output \"(standard output)\": nothing was written.\n";
// Expected both when standard input is a file and when it is a pipe: the refusal does not depend
// on what stands behind the name.
const QByteArray kStdinAsOutput =
    "Cannot create file \"/dev/stdin\". It is the standard input, which is read.\n";

class DescriptorsTest : public FolderTest {
  protected:
    // Reachable and writable by nobody, who runs every case too.
    void SetUp() override { ShareWithEveryone(); }
};

// One command with the folder before and after it. The rows below fill the fields by position, so
// a new field needs a place in each row; standardInput and appendTo have the same type and stand
// side by side, so swapping them still compiles.
struct DescriptorCase {
    const char* what;  // the command, as a shell would run it in the test folder
    Files before;
    QStringList args;         // "{dir}" stands for the test folder
    QString standardInput;    // a file in the folder, else kPage through a pipe
    QString appendTo;         // a file in the folder that standard output appends to (>>)
    const char* openAsThree;  // a file in the folder given as descriptor 3 (3>>), if any
    int exitCode;
    QByteArray err;  // likewise
    // What arrives on the captured standard output: empty where the command is refused or the
    // script goes to a file.
    QByteArray out;
    Files after;  // the whole folder afterwards
};

// Rows with exit code 1 expect the folder unchanged and nothing on standard output. The rows that
// append to "log" are the counterpart: the same redirection onto a file that is not the input must
// succeed and keep the old content in front, as kOld + kPageInAsp. The two rows with "-" show that
// the bare name means standard output, while "./-" is a file in the folder.
const DescriptorCase kDescriptorCases[] = {
    {"tarnwick-convert page.html >> page.html",
     {{"page.html", kPage}},
     {"--form", "asp", "{dir}/page.html"},
     {},
     "page.html",
     nullptr,
     1,
     kBothInAndOut,
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert --exact page.html >> page.html",
     {{"page.html", kPage}},
     {"--exact", "{dir}/page.html"},
     {},
     "page.html",
     nullptr,
     1,
     kBothInAndOut,
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert -o /dev/stdout page.html >> page.html",
     {{"page.html", kPage}},
     {"-o", "/dev/stdout", "{dir}/page.html"},
     {},
     "page.html",
     nullptr,
     1,
     "Input file \"{dir}/page.html\" is the output \"/dev/stdout\": nothing was written.\n",
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert -o page.html page.html >> page.html",
     {{"page.html", kPage}},
     {"-o", "{dir}/page.html", "{dir}/page.html"},
     {},
     "page.html",
     nullptr,
     1,
     "Input file \"{dir}/page.html\" is the output \"{dir}/page.html\": nothing was written.\n",
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert < page.html >> page.html",
     {{"page.html", kPage}},
     {},
     "page.html",
     "page.html",
     nullptr,
     1,
     "Input file \"(standard input)\" is the output \"(standard output)\": nothing was "
     "written.\n",
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert --reverse page.asp >> page.asp",
     {{"page.asp", kPageInAsp}},
     {"--reverse", "{dir}/page.asp"},
     {},
     "page.asp",
     nullptr,
     1,
     "Input file \"{dir}/page.asp\" is the output \"(standard output)\": nothing was written.\n",
     "",
     {{"page.asp", kPageInAsp}}},
    {"tarnwick-convert page.html >> log (another file appends)",
     {{"page.html", kPage}, {"log", kOld}},
     {"--form", "asp", "{dir}/page.html"},
     {},
     "log",
     nullptr,
     0,
     "",
     "",
     {{"page.html", kPage}, {"log", kOld + kPageInAsp}}},
    {"tarnwick-convert -o /dev/stdin < page.html",
     {{"page.html", kPage}},
     {"-o", "/dev/stdin"},
     "page.html",
     {},
     nullptr,
     1,
     kStdinAsOutput,
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert -o /dev/stdin page.html < page.html",
     {{"page.html", kPage}},
     {"-o", "/dev/stdin", "{dir}/page.html"},
     "page.html",
     {},
     nullptr,
     1,
     kStdinAsOutput,
     "",
     {{"page.html", kPage}}},
    {"echo page | tarnwick-convert -o /dev/stdin (it held its own input open)",
     {},
     {"-o", "/dev/stdin"},
     {},
     {},
     nullptr,
     1,
     kStdinAsOutput,
     "",
     {}},
    {"tarnwick-convert -o /dev/fd/0 < page.html",
     {{"page.html", kPage}},
     {"-o", "/dev/fd/0"},
     "page.html",
     {},
     nullptr,
     1,
     "Cannot create file \"/dev/fd/0\". It is the standard input, which is read.\n",
     "",
     {{"page.html", kPage}}},
    {"echo page | tarnwick-convert --exact -o /dev/fd/3 (3 was not given to it)",
     {},
     {"--exact", "-o", "/dev/fd/3"},
     {},
     {},
     nullptr,
     1,
     "Cannot create file \"/dev/fd/3\". Bad file descriptor.\n",
     "",
     {}},
    {"tarnwick-convert -o /dev/fd/3 page.html (3 is its input)",
     {{"page.html", kPage}},
     {"-o", "/dev/fd/3", "{dir}/page.html"},
     {},
     {},
     nullptr,
     1,
     "Cannot create file \"/dev/fd/3\". Bad file descriptor.\n",
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert -o /dev/fd/3 page.html 3>> log",
     {{"page.html", kPage}, {"log", kOld}},
     {"--form", "asp", "-o", "/dev/fd/3", "{dir}/page.html"},
     {},
     {},
     "log",
     0,
     "",
     "",
     {{"page.html", kPage}, {"log", kOld + kPageInAsp}}},
    {"tarnwick-convert -o /dev/fd/3 page.html 3>> page.html",
     {{"page.html", kPage}},
     {"-o", "/dev/fd/3", "{dir}/page.html"},
     {},
     {},
     "page.html",
     1,
     "Input file \"{dir}/page.html\" is the output \"/dev/fd/3\": nothing was written.\n",
     "",
     {{"page.html", kPage}}},
    {"tarnwick-convert -o - page.html",
     {{"page.html", kPage}},
     {"--form", "asp", "-o", "-", "{dir}/page.html"},
     {},
     {},
     nullptr,
     0,
     "",
     kPageInAsp,
     {{"page.html", kPage}}},
    {"tarnwick-convert -o ./- page.html",
     {{"page.html", kPage}},
     {"--form", "asp", "-o", "./-", "{dir}/page.html"},
     {},
     {},
     nullptr,
     0,
     "",
     "",
     {{"page.html", kPage}, {"-", kPageInAsp}}},
    {"tarnwick-convert --output=out.asp page.html",
     {{"page.html", kPage}},
     {"--form", "asp", "--output=out.asp", "{dir}/page.html"},
     {},
     {},
     nullptr,
     0,
     "",
     "",
     {{"page.html", kPage}, {"out.asp", kPageInAsp}}},
};

// Each as root and as nobody, in the test folder.
TEST_F(DescriptorsTest, RefusesToReadItsOwnOutputAndKeepsTheFiles) {
    // The first round runs as whoever started the tests, the second as nobody. Changing to another
    // user takes root, so without it the second round is skipped.
    for (const bool asNobody : {false, true}) {
        if (asNobody && ::geteuid() != 0) {
            continue;  // already unprivileged
        }
        for (const DescriptorCase& c : kDescriptorCases) {
            SCOPED_TRACE(std::string(c.what) + (asNobody ? ", as nobody" : ""));
            // The folder is compared as a whole with c.after, so a file left by the case before
            // would fail this one.
            Renew();
            Create(c.before);
            QStringList args;
            for (const QString& arg : c.args) {
                args << Fill(arg);
            }
            // Both paths are made in the parent, so the hook only hands finished strings to system
            // calls. An empty "three" means that the case gives no descriptor 3.
            const std::string folder = QFile::encodeName(dir_.path()).toStdString();
            const std::string three =
                c.openAsThree != nullptr ? folder + "/" + c.openAsThree : std::string();
            // The page is passed as input in each case, but matters only where inputFile is empty;
            // likewise appendOutput matters only where the case names an output file.
            const ConvertRun run = RunConvert(
                args, {.input = kPage,
                       .inputFile = c.standardInput.isEmpty() ? QString() : Path(c.standardInput),
                       .outputFile = c.appendTo.isEmpty() ? QString() : Path(c.appendTo),
                       .appendOutput = true,
                       .inChild =
                           [&] {
                               // Relative names such as "./-" and "out.asp" are meant to land in
                               // the test folder. The codes 4 and 5 occur in no row, so a failed
                               // setup cannot pass for an expected refusal.
                               if (::chdir(folder.c_str()) != 0) {
                                   ::_exit(4);
                               }
                               // Only what the case gives: the test runner's own may be inherited.
                               ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
                               // Must follow close_range, which marks what is open at that moment
                               // to be closed on exec. The descriptor made here is to reach the
                               // converter: dup2 clears the mark on its copy, and if open itself
                               // returned 3, dup2 changes nothing and the mark was never set.
                               if (!three.empty()) {
                                   // Without O_CREAT the file has to be among c.before; a missing
                                   // one ends the child with 5. O_APPEND gives the descriptor the
                                   // behaviour of the shell's 3>>.
                                   const int fd = ::open(three.c_str(), O_WRONLY | O_APPEND);
                                   if (fd < 0 || ::dup2(fd, 3) != 3) {
                                       ::_exit(5);
                                   }
                               }
                               // Comes last, so that the steps above still run with the rights of
                               // the test runner, as when a descriptor is opened first and then
                               // handed to a less privileged process.
                               if (asNobody) {
                                   AsNobody();
                               }
                           },
                       .timeoutMs = 20000});
            EXPECT_EQ(run.exitCode, c.exitCode);
            EXPECT_EQ(run.err.toStdString(), Fill(QString::fromUtf8(c.err)).toStdString());
            EXPECT_EQ(run.out, c.out);
            EXPECT_TRUE(Contents() == c.after);
        }
    }
}

// The short option takes the rest of its argument as the value, so "-o=out.js" would name the file
// "=out.js". The converter must answer with a usage error, code 2, instead. It runs inside the
// test folder, so a file written under that relative name would show up in Contents().
TEST_F(DescriptorsTest, ExplainsDashOEquals) {
    Create({{"page.html", kPage}});
    const ConvertRun run = RunConvert({"-o=out.js", Path("page.html")}, {.inChild = [&] {
                                          if (::chdir(QFile::encodeName(dir_.path())) != 0) {
                                              ::_exit(4);
                                          }
                                      }});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        run.err.startsWith("tarnwick-convert: -o=out.js would write a file named "
                           "\"=out.js\": write -o out.js or --output=out.js (or -o "
                           "./=out.js for that name)\n"))
        << run.err.toStdString();
    EXPECT_TRUE(Contents() == (Files{{"page.html", kPage}}));
}

// Standard input handed over non-blocking, its data late: the converter waits for it.
TEST_F(DescriptorsTest, WaitsForANonBlockingStandardInput) {
    // Each mode gets its input this way, because they need not read it alike; the reverse starts
    // from the script instead of the page.
    const struct {
        const char* what;
        QStringList args;
        QByteArray input;
    } cases[] = {
        {"the default mode", {"--form", "asp"}, kPage},
        {"exact mode, which keeps the input aside", {"--form", "asp", "--exact"}, kPage},
        {"the reverse", {"--reverse"}, kPageInAsp},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray input = c.input;
        const ConvertRun run =
            RunConvert(c.args, {.inChild = [input] {
                           int pipe[2];
                           if (::pipe(pipe) != 0) {
                               ::_exit(4);
                           }
                           // A second process writes the input after 300000 microseconds, 0.3 s,
                           // so a converter that starts sooner finds the pipe empty but not ended.
                           // The child closes its own copy of the write end afterwards: while it
                           // stayed open, the converter would never see the end of its input.
                           if (::fork() == 0) {
                               ::close(pipe[0]);
                               ::usleep(300000);
                               ::write(pipe[1], input.constData(), input.size());
                               ::_exit(0);
                           }
                           ::close(pipe[1]);
                           // O_NONBLOCK belongs to the open end of the pipe, not to the descriptor
                           // number, so it holds for descriptor 0 and its duplicate alike; the
                           // write end is separate and keeps blocking.
                           if (::dup2(pipe[0], 0) != 0 || ::fcntl(0, F_SETFL, O_NONBLOCK) != 0) {
                               ::_exit(5);
                           }
                       }});
        // The same input without the delay gives the expected output, so the bytes need not be
        // spelled out for each mode.
        const ConvertRun blocking = RunConvert(c.args, {.input = input});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(blocking.exitCode, 0);
        EXPECT_EQ(run.out, blocking.out);
        // Two runs that both wrote nothing would also compare equal.
        EXPECT_FALSE(run.out.isEmpty());
    }
}

// Names and script lines holding what a terminal acts on (a new title, a cleared screen) or a
// line break are written out in every message, as ls writes them.
TEST_F(DescriptorsTest, QuotesControlCharactersInMessages) {
    // The third line of the script carries the control characters and is the one that --reverse
    // refuses, so the message has to quote it.
    Create(
        {{"page.php", "<?php\r\necho \"a\";\r\necho f(\"\x1b]0;pwned\x07\x1b[2J\");\r\n?>\r\n"}});
    // In the expected texts the escape character, 27, is written as octal \033, the bell, 7, as \a
    // and a line feed as \n. The refused script line has an empty text here, which matches the
    // start of any message; its row checks the exit code and the bytes, and its wording is checked
    // after the loop.
    const struct {
        const char* what;
        QStringList args;
        int exitCode;
        QByteArray err;  // the whole message, or its start for a usage error
    } cases[] = {
        {"a name that sets the title and clears the screen",
         {"{dir}/a\x1b]0;pwned\x07\x1b[2Jb.html"},
         1,
         "Cannot open file \"{dir}/a\\033]0;pwned\\a\\033[2Jb.html\". No such file or "
         "directory.\n"},
        {"a name with a line break",
         {"-o", "{dir}/no/such\nfolder.js", "{dir}/page.php"},
         1,
         "Cannot create file \"{dir}/no/such\\nfolder.js\". No such file or directory.\n"},
        {"a refused script line", {"--reverse", "{dir}/page.php"}, 1, ""},
        {"an unknown option", {"--\x1b[2J"}, 2, "tarnwick-convert: unknown option --\\033[2J\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList args;
        for (const QString& arg : c.args) {
            args << Fill(arg);
        }
        const ConvertRun run = RunConvert(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.startsWith(Fill(QString::fromUtf8(c.err)).toUtf8()))
            << run.err.toStdString();
        // Line breaks only where the message itself has them.
        for (const char byte : run.err) {
            // Where char is signed, bytes from 0x80 up, as in UTF-8 text, are negative and would
            // count as control characters without the cast.
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20)
                << run.err.toStdString();
        }
        EXPECT_FALSE(run.err.contains('\x1b'));
    }
    // The quoted line stands somewhere inside the message, so this looks for it anywhere instead
    // of at the start.
    const ConvertRun refused = RunConvert({"--reverse", Path("page.php")});
    EXPECT_TRUE(refused.err.contains("\\033]0;pwned\\a\\033[2J")) << refused.err.toStdString();
}

// A converter that never finishes fails its case instead of passing for one that wrote nothing.
TEST(RunConvert, AConverterThatHangsFails) {
    // The hook does not return when execl succeeds: sleep takes the converter's place for 30 s, a
    // hundred times the limit of 300 ms. If sleep cannot be started, the child ends with 127 and
    // the test fails.
    const ConvertRun run = RunConvert({}, {.inChild =
                                               [] {
                                                   ::execl("/bin/sleep", "sleep", "30", nullptr);
                                                   ::_exit(127);
                                               },
                                           .timeoutMs = 300});
    // A process that ends by itself reports 0 to 255, so -1 cannot be mistaken for the converter's
    // own exit code.
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_EQ(run.err, "tarnwick-convert did not finish in time");
}

}  // namespace
}  // namespace tarnwick

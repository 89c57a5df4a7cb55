/*
 * Runs the converter as a child process and checks what a save through -o leaves on disk: content,
 * owner, mode, hard links, symbolic links and stray files. The fixture gives each test its own
 * temporary directory holding page.html. A test prepares the destination there, calls RunConvert,
 * then compares exit code, standard error and files with what it expects. The cases about other
 * users' files need root to hand files over and are skipped without it. Others cover closed or
 * full standard streams, output that is itself the standard output, and file names that are not
 * UTF-8 or are very long.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "convert_process.h"

namespace tarnwick {
namespace {

// Differs from anything the converter writes here, so finding it after a run proves that the file
// was left alone.
const QByteArray kOld = "an older script\r\n";
const QByteArray kPage = "<p class=\"x\">hi</p>\n";
// This is kPage in the asp form: each quote is doubled, so class="x" becomes class=""x"", and the
// lines end in CR LF although the page ends in LF. It must change together with kPage.
const QByteArray kPageInAsp = "<%\r\nResponse.Write \"<p class=\"\"x\"\">hi</p>\"\r\n%>\r\n";

// Passed to chown as both user and group.
constexpr uid_t kNobody = 65534;

// Fixture whose helpers take names relative to the temporary directory, as Qt paths for QFile and
// the converter's arguments or as bytes for system calls.
class ConvertSaveTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::chmod(Native("").c_str(), 0755), 0);  // reachable by nobody
        Write("page.html", kPage);
    }

    // An empty name gives the directory itself, with no slash at the end, so callers that append
    // to it add their own.
    std::string Native(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // Opening with WriteOnly truncates, so tests call this again to reset a file between cases. A
    // failed ASSERT leaves this helper, not the test that called it.
    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // The text "<missing>" keeps a file that cannot be opened apart from an empty one; a test
    // below compares with it to prove that nothing was created.
    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Uses lstat so that a symbolic link is described itself, not its target. The check is EXPECT
    // because ASSERT cannot be used in a function that returns a value; on failure the result is
    // all zeros.
    struct stat Lstat(const QString& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(Native(name).c_str(), &info), 0);
        return info;
    }

    // Deletes its tree when destroyed, which lets a test start afresh by swapping in a new one.
    QTemporaryDir dir_;
};

// The cases where replacing OUT by a new file would cost it its links, owner or mode, or fail
// for a user who may write it; each as the user who meets it.
class ConvertSaveCases : public ConvertSaveTest {
  protected:
    // Builds folder/out.asp with the given owners and modes, working from the inside out: the file
    // is finished before the folder gets its final owner and mode.
    void Make(uid_t folderOwner, mode_t folderMode, uid_t fileOwner, mode_t fileMode,
              bool hardLink = false) {
        ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
        Write("folder/out.asp", kOld);
        ASSERT_EQ(::chown(Native("folder/out.asp").c_str(), fileOwner, fileOwner), 0);
        // The mode is set after the owner because chown can clear the set-user-ID bit; in the
        // other order the 04755 case could start out as 0755.
        ASSERT_EQ(::chmod(Native("folder/out.asp").c_str(), fileMode), 0);
        if (hardLink) {
            // The second name lies outside the folder, so the later listing of the folder still
            // expects out.asp alone.
            ASSERT_EQ(::link(Native("folder/out.asp").c_str(), Native("linked.asp").c_str()), 0);
        }
        ASSERT_EQ(::chown(Native("folder").c_str(), folderOwner, folderOwner), 0);
        ASSERT_EQ(::chmod(Native("folder").c_str(), folderMode), 0);
    }
};

TEST_F(ConvertSaveCases, KeepsWhatMakesOutThatFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    // Each row makes plain replacement wrong or impossible. A new file would break a hard link or
    // belong to the user who saves; in the 0555 folder nobody cannot create one, and in the 01777
    // folder nobody may not rename over root's file, though mode 0666 lets it write there.
    const struct {
        const char* what;
        bool asNobody;
        uid_t folderOwner;
        mode_t folderMode;
        uid_t fileOwner;
        mode_t fileMode;
        bool hardLink;
    } cases[] = {
        {"root saves a hard link", false, 0, 0755, 0, 0644, true},
        {"root saves nobody's 640 file", false, 0, 0755, kNobody, 0640, false},
        {"root saves a 444 file", false, 0, 0755, 0, 0444, false},
        {"root saves nobody's 4755 file", false, 0, 0755, kNobody, 04755, false},
        {"nobody saves its hard link", true, kNobody, 0755, kNobody, 0644, true},
        {"nobody saves a writable file in a read-only folder", true, 0, 0555, 0, 0666, false},
        {"nobody saves root's 666 file in a sticky folder", true, 0, 01777, 0, 0666, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // After the swap, fresh holds the previous case's directory and removes it at the end of
        // the iteration. SetUp is called by hand because the new directory is private to its owner
        // and has no page.html yet.
        QTemporaryDir fresh;
        std::swap(dir_, fresh);
        SetUp();
        Make(c.folderOwner, c.folderMode, c.fileOwner, c.fileMode, c.hardLink);
        const ConvertRun run =
            RunConvert({"--form", "asp", "-o", Path("folder/out.asp"), Path("page.html")},
                       {.inChild = c.asNobody ? AsNobody : std::function<void()>()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read("folder/out.asp"), kPageInAsp);
        const struct stat after = Lstat("folder/out.asp");
        EXPECT_EQ(after.st_uid, c.fileOwner);
        // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100640
        // becomes 0640.
        EXPECT_EQ(after.st_mode & 07777, c.fileMode);
        // Both names must still share one file. Had out.asp been replaced, the count would be 1
        // and linked.asp would hold the old text.
        EXPECT_EQ(after.st_nlink, c.hardLink ? 2u : 1u);
        if (c.hardLink) {
            EXPECT_EQ(Read("linked.asp"), kPageInAsp);
        }
        // Hidden entries are listed as well, so a temporary file whose name starts with a dot
        // would be noticed.
        EXPECT_EQ(
            QDir(Path("folder")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"out.asp"});
    }
}

// nobody plants links in a sticky folder everyone may write; root is asked to write through them.
TEST_F(ConvertSaveTest, RootRefusesALinkPlantedInASharedFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to plant a link as another user";
    }
    ASSERT_TRUE(QDir(dir_.path()).mkdir("shared"));
    ASSERT_EQ(::chmod(Native("shared").c_str(), 01777), 0);
    Write("secret.txt", kOld);
    // One link leads to an existing file and one to a name that does not exist, so both
    // overwriting and creating through a link are tried.
    const struct {
        const char* link;
        const char* pointsTo;
    } links[] = {{"evil.js", "secret.txt"}, {"dangling.js", "created.txt"}};
    for (const auto& link : links) {
        SCOPED_TRACE(link.link);
        const QString name = "shared/" + QString(link.link);
        ASSERT_EQ(::symlink(Native(link.pointsTo).c_str(), Native(name).c_str()), 0);
        // lchown changes the link itself; chown would follow it and give secret.txt to nobody, or
        // fail on the dangling link.
        ASSERT_EQ(::lchown(Native(name).c_str(), kNobody, kNobody), 0);
        const ConvertRun run = RunConvert({"-o", Path(name), Path("page.html")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(
            run.err.toStdString(),
            ("Cannot create file \"" + Native(name) + "\". The symbolic link \"" + Native(name) +
             "\" is not followed: it lies in a sticky folder that everyone may write, and "
             "belongs neither to you nor to the folder's owner.\n"));
        // The refusal must also leave the link in place, not put a regular file there.
        EXPECT_TRUE(S_ISLNK(Lstat(name).st_mode));
    }
    EXPECT_EQ(Read("secret.txt"), kOld);
    EXPECT_EQ(Read("created.txt"), "<missing>");

    // One of root's own there is followed.
    ASSERT_EQ(::symlink(Native("secret.txt").c_str(), Native("shared/mine.js").c_str()), 0);
    // This link keeps root as its owner, as no lchown follows, and the output lands in secret.txt.
    const ConvertRun run =
        RunConvert({"--form", "asp", "-o", Path("shared/mine.js"), Path("page.html")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Read("secret.txt"), kPageInAsp);
}

// A closed standard descriptor is found before any file is opened, so the output file never
// takes its number: a closed input is an error in every mode, and OUT stays as it was.
TEST_F(ConvertSaveTest, ClosedStandardDescriptors) {
    const QByteArray closedInput = "Cannot open file \"(standard input)\". Bad file descriptor.\n";
    const QByteArray closedOutput =
        "Stream write error. \"(standard output)\": Bad file descriptor.\n";
    // These run in the child, so the test process keeps its own descriptors.
    const auto closeIn = [] { ::close(0); };
    const auto closeOut = [] { ::close(1); };
    const auto closeErr = [] { ::close(2); };
    // The arguments hold {out} and {page} because the temporary paths are known only when the test
    // runs.
    const struct {
        const char* what;
        QStringList args;
        std::function<void()> inChild;
        int exitCode;
        QByteArray err;
        QByteArray out;  // what out.asp holds afterwards
    } cases[] = {
        {"closed input with -o", {"-o", "{out}"}, closeIn, 1, closedInput, kOld},
        {"closed input with -o and --exact",
         {"--exact", "-o", "{out}"},
         closeIn,
         1,
         closedInput,
         kOld},
        {"closed input named -", {"-o", "{out}", "-"}, closeIn, 1, closedInput, kOld},
        {"closed output with -o",
         {"--form", "asp", "-o", "{out}", "{page}"},
         closeOut,
         0,
         "",
         kPageInAsp},
        {"closed error output with -o",
         {"--form", "asp", "-o", "{out}", "{page}"},
         closeErr,
         0,
         "",
         kPageInAsp},
        {"closed output", {"{page}"}, closeOut, 1, closedOutput, kOld},
        {"--help into a closed output", {"--help"}, closeOut, 1, closedOutput, kOld},
        {"--version into a closed output", {"--version"}, closeOut, 1, closedOutput, kOld},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, since a successful one leaves kPageInAsp behind.
        Write("out.asp", kOld);
        QStringList args;
        for (QString arg : c.args) {
            args << arg.replace("{out}", Path("out.asp")).replace("{page}", Path("page.html"));
        }
        const ConvertRun run = RunConvert(args, {.inChild = c.inChild});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(Read("out.asp"), c.out);
    }
}

// Writes to /dev/full fail with ENOSPC, so help text that is lost must give status 1, not 0.
TEST_F(ConvertSaveTest, HelpIntoAFullDeviceSaysSo) {
    for (const char* option : {"--help", "--version"}) {
        const ConvertRun run = RunConvert({option}, {.outputFile = "/dev/full"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Stream write error. \"(standard output)\": No space left on device.\n");
    }
}

// OUT that is our own standard output is written through it: `>> log` appends.
TEST_F(ConvertSaveTest, AppendsWhenOutIsTheStandardOutput) {
    // Four names for one file: three go through descriptor 1 and the last is the log's own path.
    // Truncating or replacing OUT would lose kOld.
    for (const QString& out : {QStringLiteral("/dev/stdout"), QStringLiteral("/dev/fd/1"),
                               QStringLiteral("/proc/self/fd/1"), Path("log")}) {
        SCOPED_TRACE(out.toStdString());
        Write("log", kOld);
        const ConvertRun run = RunConvert({"--form", "asp", "-o", out, Path("page.html")},
                                          {.outputFile = Path("log"), .appendOutput = true});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read("log"), kOld + kPageInAsp);
    }
}

// Names are bytes: one that is not UTF-8 is opened, created and reported as it is. QProcess takes
// arguments as text, so the converter is started from the child with the bytes themselves.
TEST_F(ConvertSaveTest, NamesThatAreNotUtf8StayAsTheyAre) {
    const std::string folder = Native("");
    // The byte 0xFE never occurs in UTF-8, and 0xB3 cannot start a character. The rows cover a
    // created file, a missing output folder and a missing input.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    } cases[] = {
        {{"-o", folder + "/\xfe.asp", "--form", "asp", folder + "/page.html"}, 0, ""},
        {{"-o", folder + "/\xfe/x.asp", folder + "/page.html"},
         1,
         "Cannot create file \"" + folder + "/\xfe/x.asp\". No such file or directory.\n"},
        {{"-o", folder + "/x.asp", folder + "/\xb3\xcc.html"},
         1,
         "Cannot open file \"" + folder + "/\xb3\xcc.html\". No such file or directory.\n"},
    };
    for (const auto& c : cases) {
        // The pointers refer to strings in the table, which outlive the run. The casts only
        // satisfy the signature of execv, which does not modify them.
        std::vector<char*> argv{const_cast<char*>(TARNWICK_CONVERT)};
        for (const std::string& arg : c.args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        // execv returns only on failure; status 127 then matches no expected code, and _exit skips
        // the exit handlers copied from the test process.
        const ConvertRun run = RunConvert({}, {.inChild = [&] {
                                              ::execv(TARNWICK_CONVERT, argv.data());
                                              ::_exit(127);
                                          }});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.toStdString(), c.err);
    }
    const std::string created = folder + "/\xfe.asp";
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, kPageInAsp.size());
    ::unlink(created.c_str());  // QTemporaryDir cannot name it to remove it
}

// The longest name the folder takes can be replaced, and a longer one says why not.
TEST_F(ConvertSaveTest, LongNames) {
    // 255 bytes is the usual Linux limit for one name, so a temporary name made by adding to this
    // one would not fit.
    const QString longest(255, u'n');
    Write(longest, kOld);
    ConvertRun run = RunConvert({"--form", "asp", "-o", Path(longest), Path("page.html")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(Read(longest), kPageInAsp);
    const QString tooLong = Path(QString(300, u'n'));
    run = RunConvert({"-o", tooLong, Path("page.html")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.toStdString(),
              "Cannot create file \"" + tooLong.toStdString() + "\". File name too long.\n");
}

}  // namespace
}  // namespace tarnwick

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <map>

#include "convert_process.h"
#include "folder_test.h"

namespace tarnwick {
namespace {

// A page that is only found not to be text after its first MiB has been converted and written.
QByteArray LateZeroBytePage() {
    // The copies pass 1 MiB, 1,048,576 bytes, as long as kPage has at least 11 bytes: 11 times
    // 100,000 is 1,100,000. A much shorter kPage would need more copies.
    QByteArray page = kPage.repeated(100000);
    page.append('\0');
    return page;
}

// In each row with exit code 1, "after" repeats "before": a failed run changes nothing in the
// folder.
struct FileCase {
    const char* what;
    Files before;
    QStringList args;  // "{dir}" stands for the test folder
    int exitCode;
    QByteArray err;  // likewise
    Files after;     // every entry of the folder afterwards: no temporary file may be left
};

// The first three rows also vary the spelling of the options: "--form asp", "--form=asp" and
// "--kind 2" must all give kPageInAsp, and -o takes its value apart or attached. The pages with a
// zero byte are built with an explicit length of 4, as the constructor would otherwise stop at the
// zero.
const FileCase kFileCases[] = {
    {"-o writes a new file",
     {{"page.html", kPage}},
     {"--form", "asp", "-o", "{dir}/out.asp", "{dir}/page.html"},
     0,
     "",
     {{"page.html", kPage}, {"out.asp", kPageInAsp}}},
    {"-o replaces an existing file",
     {{"page.html", kPage}, {"out.asp", kOld}},
     {"--form=asp", "-o{dir}/out.asp", "{dir}/page.html"},
     0,
     "",
     {{"page.html", kPage}, {"out.asp", kPageInAsp}}},
    {"a file converted onto itself",
     {{"page.html", kPage}},
     {"--kind", "2", "--output", "{dir}/page.html", "{dir}/page.html"},
     0,
     "",
     {{"page.html", kPageInAsp}}},
    {"a missing input",
     {{"out.asp", kOld}},
     {"-o", "{dir}/out.asp", "{dir}/missing.html"},
     1,
     "Cannot open file \"{dir}/missing.html\". No such file or directory.\n",
     {{"out.asp", kOld}}},
    {"a folder as input",
     {{"out.asp", kOld}},
     {"-o", "{dir}/out.asp", "{dir}"},
     1,
     "Cannot open file \"{dir}\". Is a directory.\n",
     {{"out.asp", kOld}}},
    {"a missing output folder",
     {{"page.html", kPage}},
     {"-o", "{dir}/missing/out.asp", "{dir}/page.html"},
     1,
     "Cannot create file \"{dir}/missing/out.asp\". No such file or directory.\n",
     {{"page.html", kPage}}},
    {"a folder as output",
     {{"page.html", kPage}},
     {"-o", "{dir}", "{dir}/page.html"},
     1,
     "Cannot create file \"{dir}\". Is a directory.\n",
     {{"page.html", kPage}}},
    {"a zero byte keeps the old output",
     {{"page.html", QByteArray("a\0b\n", 4)}, {"out.asp", kOld}},
     {"-o", "{dir}/out.asp", "{dir}/page.html"},
     1,
     "File \"{dir}/page.html\" is not a text file: it holds a zero byte.\n",
     {{"page.html", QByteArray("a\0b\n", 4)}, {"out.asp", kOld}}},
    {"a zero byte found after a MiB keeps the old output",
     {{"page.html", LateZeroBytePage()}, {"out.asp", kOld}},
     {"-o", "{dir}/out.asp", "{dir}/page.html"},
     1,
     "File \"{dir}/page.html\" is not a text file: it holds a zero byte.\n",
     {{"page.html", LateZeroBytePage()}, {"out.asp", kOld}}},
};

class ConvertFilesTest : public FolderTest {
  protected:
    // Looks at the entry itself, not at what a link points to. If the call fails, the test is
    // marked as failed and the zeroed result matches no file type.
    struct stat Lstat(const QString& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(NativePath(name).constData(), &info), 0);
        return info;
    }
};

TEST_F(ConvertFilesTest, WritesFilesOrKeepsThemAsTheyWere) {
    for (const FileCase& c : kFileCases) {
        SCOPED_TRACE(c.what);
        Renew();
        Create(c.before);
        QStringList args;
        for (const QString& arg : c.args) {
            args << Fill(arg);
        }
        const ConvertRun run = RunConvert(args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.toStdString(), Fill(QString::fromUtf8(c.err)).toStdString());
        // Each row names its output, so nothing may reach standard output.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contents() == c.after);
    }
}

// A regular file that cannot take the whole script, as on a full disk: the file size limit makes
// write() fail with EFBIG (the converter ignores SIGXFSZ). Root ignores file modes, so chmod would
// not do.
TEST_F(ConvertFilesTest, AFailedWriteKeepsTheOldOutput) {
    Create({{"page.html", kPage.repeated(20000)}, {"out.asp", kOld}});
    const ConvertRun run = RunConvert({"-o", Path("out.asp"), Path("page.html")}, {.inChild = [] {
                                          // Soft and hard limit are both 64 KiB. They are set in
                                          // the child only, so the parent can still create the
                                          // large page.
                                          const rlimit limit{65536, 65536};
                                          ::setrlimit(RLIMIT_FSIZE, &limit);
                                      }});
    EXPECT_EQ(run.exitCode, 1);
    // The message names the output as the user gave it, whatever file the write failed on.
    EXPECT_EQ(run.err, "Stream write error. \"" + NativePath("out.asp") + "\": File too large.\n");
    EXPECT_TRUE(Contents() == (Files{{"page.html", kPage.repeated(20000)}, {"out.asp", kOld}}));
}

TEST_F(ConvertFilesTest, KeepsALinkAndThePermissionBitsOfWhatItPointsTo) {
    Create({{"page.html", kPage}, {"real.asp", kOld}});
    // 0604 is a mode that a newly created file would hardly get: 0666 under the common umask 022
    // gives 0644. Finding it afterwards shows that the bits were carried over.
    ASSERT_EQ(::chmod(NativePath("real.asp").constData(), 0604), 0);
    // The link's target is relative and is resolved from the link's own folder, so it works from
    // whatever folder the converter runs in.
    ASSERT_EQ(::symlink("real.asp", NativePath("link.asp").constData()), 0);
    const ConvertRun run = RunConvert({"--form", "asp", "-o", Path("link.asp"), Path("page.html")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(S_ISLNK(Lstat("link.asp").st_mode));
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(Lstat("real.asp").st_mode & 07777, 0604u);
    EXPECT_TRUE(Contents() ==
                (Files{{"page.html", kPage}, {"real.asp", kPageInAsp}, {"link.asp", kPageInAsp}}));
}

TEST_F(ConvertFilesTest, WritesIntoAFifo) {
    ASSERT_EQ(::mkfifo(NativePath("fifo").constData(), 0600), 0);
    // Held open for reading and writing, so that the converter's open does not wait for a reader.
    const int reader = ::open(NativePath("fifo").constData(), O_RDWR | O_NONBLOCK);
    // The script waits in the pipe's buffer until the converter has ended and is read only then,
    // so it must be small enough to fit there. With O_NONBLOCK a read that finds nothing returns
    // -1 instead of waiting; the text then counts as empty and the comparison fails.
    ASSERT_GE(reader, 0);
    const ConvertRun run = RunConvert({"--form", "asp", "-o", Path("fifo")}, {.input = kPage});
    QByteArray got(4096, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(got.left(n > 0 ? n : 0), kPageInAsp);
    EXPECT_TRUE(S_ISFIFO(Lstat("fifo").st_mode));
}

TEST_F(ConvertFilesTest, WritesIntoStandardOutputByName) {
    const ConvertRun run = RunConvert({"--form", "asp", "-o", "/dev/stdout"}, {.input = kPage});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kPageInAsp);
}

// As root a rename onto a device replaces the node itself, so the devices are copies in the test
// folder; without the right to make them, the system's own are safe (their folder is not
// writable then).
TEST_F(ConvertFilesTest, WritesIntoDevicesWithoutReplacingThem) {
    const struct {
        const char* name;
        unsigned minor;
        int exitCode;
        QByteArray err;
    } devices[] = {{"full", 7, 1, "Stream write error. \"{path}\": No space left on device.\n"},
                   {"null", 3, 0, ""}};
    for (const auto& device : devices) {
        SCOPED_TRACE(device.name);
        QString path = Path(device.name);
        // Without the right to make a node, the test turns to the system's device of the same
        // name, and the expected message takes that path.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666,
                    makedev(1, device.minor)) != 0) {
            path = QStringLiteral("/dev/") + device.name;
        }
        const ConvertRun run = RunConvert({"-o", path}, {.input = kPage});
        EXPECT_EQ(run.exitCode, device.exitCode);
        EXPECT_EQ(run.err, QByteArray(device.err).replace("{path}", QFile::encodeName(path)));
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        // The same device number shows that the node still is this device and not just some
        // character device.
        EXPECT_EQ(info.st_rdev, makedev(1, device.minor));
    }
    // Only names are listed, as reading "full" would yield zeros without end. QDir::System is
    // needed for device nodes to appear at all.
    for (const QString& name :
         QDir(dir_.path())
             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        EXPECT_TRUE(name == "full" || name == "null") << name.toStdString();
    }
}

// Exact mode converts a file from a second reading: a file that lost or gained bytes since the
// first would give a cut script, or bytes its encoding was not checked in. The script's reader
// waits while the file changes, with most of the page still to be read again.
TEST_F(ConvertFilesTest, AFileThatChangesWhileReadIsRefused) {
    QByteArray page;
    while (page.size() < (qsizetype{64} << 20)) {
        page += "<p class=\"x\">a line of the page, long enough to fill the pipe</p>\n";
    }
    for (const char* change :
         {": >'{dir}/page.html'", "printf 'TAIL\\303(\\n' >>'{dir}/page.html'"}) {
        SCOPED_TRACE(change);
        Renew();
        Create({{"page.html", page}});
        const QString script =
            Fill(QStringLiteral(
                     "'%1' --exact --form php '{dir}/page.html' 2>'{dir}/err' | "
                     "{ sleep 1; %2; cat >/dev/null; }; echo ${PIPESTATUS[0]} >'{dir}/status'")
                     .arg(QStringLiteral(TARNWICK_CONVERT), Fill(QString::fromUtf8(change))));
        Create({{"run.sh", script.toUtf8()}});
        ASSERT_EQ(std::system(("bash '" + Path("run.sh").toStdString() + "'").c_str()), 0);
        const Files files = Contents();
        EXPECT_EQ(files.at("status"), "1\n");
        EXPECT_EQ(files.at("err"),
                  "File \"" + NativePath("page.html") + "\" changed while it was read.\n");
    }
}

// Where the script can be taken back, exact mode and a heredoc convert a file in the one reading
// that checks (and plans) it: a file that lost or gained bytes while it was read is refused all
// the same, and the old script stays. The converter is stopped once it has read a part of the page,
// the file is changed, and it goes on; a try where it had read too much by then is made again.
TEST_F(ConvertFilesTest, AFileThatChangesWhileReadInOnePassIsRefused) {
    QByteArray page;
    while (page.size() < (qsizetype{64} << 20)) {
        page += "<p class=\"x\">a line of the page, long enough to fill the pipe</p>\n";
    }
    // Polled with builtins only, and the converter niced, so that it is caught soon after it has
    // read a part.
    const QString wait = QStringLiteral(R"sh(page='{dir}/page.html'
nice -n 19 '%1' %3 -o '{dir}/out.php' "$page" 2>'{dir}/err' & pid=$!
caught=late info=
while [ -z "$info" ] && kill -0 $pid 2>/dev/null; do
    for fd in /proc/$pid/fd/*; do
        [ "$(readlink "$fd" 2>/dev/null)" = "$page" ] && info=/proc/$pid/fdinfo/${fd##*/}
    done
done
position() { pos=; read -r _ pos 2>/dev/null <"$info" || pos=; }
while [ -n "$info" ]; do
    position
    [ -n "$pos" ] || break
    if [ "$pos" -ge $((4 << 20)) ]; then
        kill -STOP $pid 2>/dev/null || break
        # Gone by then (a zombie has no descriptors): too late.
        position
        [ -n "$pos" ] && [ "$pos" -lt $((48 << 20)) ] && caught=caught
        %2
        kill -CONT $pid 2>/dev/null
        break
    fi
done
wait $pid; echo $? >'{dir}/status'; echo $caught >'{dir}/caught'
)sh");
    int missed = 0;
    for (const char* options : {"--exact --form php", "--form php --style nowdoc"}) {
        for (const char* change : {": >\"$page\"", "printf 'TAIL\\303(\\n' >>\"$page\""}) {
            SCOPED_TRACE(std::string(options) + ", " + change);
            bool caught = false;
            for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
                Renew();
                Create({{"page.html", page}, {"out.php", "the old script\n"}});
                Create({{"run.sh",
                         Fill(wait.arg(QStringLiteral(TARNWICK_CONVERT), QString::fromUtf8(change),
                                       QString::fromUtf8(options)))
                             .toUtf8()}});
                ASSERT_EQ(std::system(("bash '" + Path("run.sh").toStdString() + "'").c_str()), 0);
                const Files files = Contents();
                caught = files.at("caught") == "caught\n";
                if (!caught) {
                    continue;
                }
                EXPECT_EQ(files.at("status"), "1\n");
                EXPECT_EQ(files.at("err"),
                          "File \"" + NativePath("page.html") + "\" changed while it was read.\n");
                EXPECT_EQ(files.at("out.php"), "the old script\n");
            }
            missed += caught ? 0 : 1;
        }
    }
    if (missed != 0) {
        GTEST_SKIP() << "the converter read the page through before it could be stopped";
    }
}

}  // namespace
}  // namespace tarnwick

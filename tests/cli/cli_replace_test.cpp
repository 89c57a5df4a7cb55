#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert_process.h"
#include "support/io_faults.h"

// What replacing OUT by a new file must keep or leave: its ACL and extended attributes, nothing
// of ours after a signal, and an old file that a crash cannot bring back.
namespace tarnwick {
namespace {

const QByteArray kOld = "an older script\r\n";
const QByteArray kPage = "<p class=\"x\">hi</p>\n";
const QByteArray kPageInAsp = "<%\r\nResponse.Write \"<p class=\"\"x\"\">hi</p>\"\r\n%>\r\n";

class ReplaceTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(::chmod(Native("").c_str(), 0755), 0); }

    std::string Native(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }

    void Write(const QString& name, const QByteArray& bytes) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QByteArray Read(const QString& name) const {
        QFile file(dir_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList Entries(const QString& folder = {}) const {
        return QDir(dir_.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir dir_;
};

// Every extended attribute of a file, ACLs among them, name -> value.
std::map<std::string, std::string> Attributes(const std::string& path) {
    std::map<std::string, std::string> attributes;
    std::string names(65536, '\0');
    const ssize_t length = ::llistxattr(path.c_str(), names.data(), names.size());
    for (std::size_t at = 0; length > 0 && at < static_cast<std::size_t>(length);) {
        const std::string name(names.c_str() + at);
        std::string value(65536, '\0');
        const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        attributes[name] = value;
        at += name.size() + 1;
    }
    return attributes;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The issue's file: 0644 with an ACL entry user:nobody:rw (which shows as 0664: the mask is the
// group bits) and user.tag. After -o, both are there and the owning group still may not write.
TEST_F(ReplaceTest, KeepsTheAclAndExtendedAttributes) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to nobody";
    }
    if (!Shell("command -v setfacl && command -v setfattr")) {
        GTEST_SKIP() << "setfacl and setfattr are not installed (packages acl and attr)";
    }
    const struct {
        const char* what;
        bool asNobody;
        uid_t owner;    // of the file and its folder
        mode_t folder;  // the folder's mode
        const char* setup;
    } cases[] = {
        {"root replaces it", false, 0, 0755,
         "setfacl -m u:nobody:rw {out} && setfattr -n user.tag -v hello {out}"},
        {"root replaces it, with a trusted.* attribute", false, 0, 0755,
         "setfacl -m u:nobody:rw {out} && setfattr -n trusted.tag -v root-only {out}"},
        {"nobody writes it through its ACL entry", true, 0, 0755,
         "setfacl -m u:nobody:rw {out} && setfattr -n user.tag -v hello {out}"},
        {"nobody writes it through its ACL entry in a folder it may write", true, 0, 0777,
         "setfacl -m u:nobody:rw {out} && setfattr -n user.tag -v hello {out}"},
        {"nobody replaces its own file", true, 65534, 0755,
         "setfacl -m u:root:r,g:root:rw {out} && setfattr -n user.tag -v hello {out}"},
        {"the folder's default ACL is not given to the file", false, 0, 0755,
         "setfacl -d -m u:nobody:rwx {folder}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir fresh;
        std::swap(dir_, fresh);
        SetUp();
        Write("page.html", kPage);
        ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
        Write("folder/out.asp", kOld);
        const std::string out = Native("folder/out.asp");
        const std::string folder = Native("folder");
        ASSERT_EQ(::chmod(out.c_str(), 0644), 0);
        ASSERT_EQ(::chown(out.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        std::string setup = c.setup;
        for (const auto& [name, path] : {std::pair{"{out}", out}, {"{folder}", folder}}) {
            for (std::size_t at; (at = setup.find(name)) != std::string::npos;) {
                setup.replace(at, std::string(name).size(), "'" + path + "'");
            }
        }
        if (!Shell(setup)) {
            GTEST_SKIP() << "this file system takes no ACLs or user attributes";
        }
        struct stat before {};
        ASSERT_EQ(::stat(out.c_str(), &before), 0);
        const auto attributes = Attributes(out);

        const ConvertRun run = RunConvert(
            {"--form", "asp", "-o", dir_.filePath("folder/out.asp"), dir_.filePath("page.html")},
            {.inChild = c.asNobody ? AsNobody : std::function<void()>()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Read("folder/out.asp"), kPageInAsp);
        struct stat after {};
        ASSERT_EQ(::stat(out.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_TRUE(Attributes(out) == attributes);
        EXPECT_EQ(Entries("folder"), QStringList{"out.asp"});
    }
}

// Every catchable signal that ends a program by default (SIGXFSZ the converter ignores), the
// real-time ones among them, and the faults' signals as kill(1) sends them, unless the
// sanitizers take those.
std::vector<int> EndingSignals() {
    std::vector<int> ending = {SIGHUP,   SIGINT,       SIGQUIT, SIGABRT,   SIGUSR1, SIGUSR2,
                               SIGPIPE,  SIGALRM,      SIGTERM, SIGSTKFLT, SIGXCPU, SIGVTALRM,
                               SIGPROF,  SIGIO,        SIGPWR,  SIGILL,    SIGTRAP, SIGSYS,
                               SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
#if !defined(__SANITIZE_ADDRESS__)
    ending.insert(ending.end(), {SIGSEGV, SIGBUS, SIGFPE});
#endif
    return ending;
}

struct ChildSetup {
    bool named = false;  // as on a file system without O_TMPFILE
    bool asNobody = false;
    std::string tmpdir = {};  // TMPDIR, where the Spool keeps the script
};

// Starts tarnwick-convert as the shell would, with each signal at its default action whatever
// the test's were, and no core files.
pid_t StartConvert(const std::vector<std::string>& args, const ChildSetup& setup, int input = -1) {
    const pid_t child = ::fork();
    if (child != 0) {
        return child;
    }
    if (input >= 0) {
        ::dup2(input, 0);
    }
    for (const int signal : EndingSignals()) {
        std::signal(signal, SIG_DFL);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    if (!setup.tmpdir.empty()) {
        ::setenv("TMPDIR", setup.tmpdir.c_str(), 1);
    }
    if (setup.asNobody) {
        AsNobody();
    }
    if (setup.named && !InjectFailure(IoStep::CreateUnnamed, EOPNOTSUPP)) {
        ::_exit(6);
    }
    std::vector<char*> argv = {const_cast<char*>(TARNWICK_CONVERT)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(TARNWICK_CONVERT, argv.data());
    ::_exit(127);
}

// A signal while -o OUT is being written: OUT keeps its old content and nothing else is left in
// its folder, whether the new file had no name (O_TMPFILE) or a temporary one.
TEST_F(ReplaceTest, ASignalLeavesNothingBehind) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the file system without O_TMPFILE is made with an x86-64 seccomp filter";
#endif
    const QByteArray lines = QByteArray("<p>a line of the page</p>\n").repeated(40000);
    for (const bool named : {false, true}) {
        for (const int signal : EndingSignals()) {
            SCOPED_TRACE(std::string(named ? "a named" : "an unnamed") + " new file, signal " +
                         std::to_string(signal) + " (" + strsignal(signal) + ")");
            Write("out.js", kOld);
            int pipe[2];
            ASSERT_EQ(::pipe(pipe), 0);
            const pid_t child = StartConvert({"-o", Native("out.js")}, {.named = named}, pipe[0]);
            ::close(pipe[0]);
            // Once these 4 MiB are taken, a few MiB of script are written and it waits for more.
            for (int i = 0; i < 4; ++i) {
                ASSERT_EQ(::write(pipe[1], lines.constData(), lines.size()), lines.size());
            }
            const QStringList during = Entries();
            ::kill(child, signal);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ::close(pipe[1]);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            // A named new file was there to be removed; an unnamed one never shows.
            EXPECT_EQ(during.size(), named ? 2 : 1) << during.join(' ').toStdString();
            EXPECT_EQ(Entries(), QStringList{"out.js"});
            EXPECT_EQ(Read("out.js"), kOld);
        }
    }
}

// OUT written over in place (it has another link, or its owner cannot be given to a new file),
// and a signal comes while its bytes are being written: OUT ends old or whole, never cut off, still
// the same file, and neither its folder nor the temporary one keeps anything of ours.
TEST_F(ReplaceTest, ASignalDuringAnOverwriteInPlaceLeavesTheFileOldOrWhole) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "the file system without O_TMPFILE is made with an x86-64 seccomp filter";
#endif
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to nobody";
    }
    // About 24 MiB of script: several pieces of the overwrite, so that a signal falls between two.
    Write("page.html",
          QByteArray("<p class=\"x\">some text here \\ $x \"q\" </p>\n").repeated(400000));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("tmp"));
    const std::string tmp = Native("tmp");
    ASSERT_EQ(::chmod(tmp.c_str(), 01777), 0);
    const std::string out = Native("out.js");
    const std::vector<std::string> args = {"--exact", "-o", out, Native("page.html")};
    ASSERT_EQ(RunConvert({"--exact", "-o", dir_.filePath("whole.js"), dir_.filePath("page.html")})
                  .exitCode,
              0);
    const QByteArray whole = Read("whole.js");
    QFile::remove(dir_.filePath("whole.js"));

    const struct {
        const char* what;
        bool linked;    // out.js has a second link, out-link.js
        bool asNobody;  // root's file, which nobody may write (0666) but cannot give to a new file
        std::vector<int> sent;
    } cases[] = {
        {"root, two links", true, false, EndingSignals()},
        {"nobody, root's file", false, true, {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}},
    };
    int interrupted = 0;
    for (const auto& c : cases) {
        for (const bool named : {false, true}) {
            for (const int signal : c.sent) {
                SCOPED_TRACE(std::string(c.what) + (named ? ", no O_TMPFILE" : "") + ", signal " +
                             std::to_string(signal) + " (" + strsignal(signal) + ")");
                // Under load the whole overwrite may pass between two looks: then again.
                struct stat before {};
                for (int attempt = 0; attempt < 5; ++attempt) {
                    QFile::remove(dir_.filePath("out-link.js"));
                    Write("out.js", kOld);
                    ASSERT_EQ(::chmod(out.c_str(), 0666), 0);
                    if (c.linked) {
                        ASSERT_EQ(::link(out.c_str(), Native("out-link.js").c_str()), 0);
                    }
                    ASSERT_EQ(::stat(out.c_str(), &before), 0);
                    const pid_t child =
                        StartConvert(args, {.named = named, .asNobody = c.asNobody, .tmpdir = tmp});
                    // Its first bytes over the old ones show that the overwrite has begun.
                    struct stat now {};
                    int status = 0;
                    pid_t ended = 0;
                    do {
                        ended = ::waitpid(child, &status, WNOHANG);
                    } while (ended == 0 && ::stat(out.c_str(), &now) == 0 &&
                             now.st_size <= static_cast<off_t>(kOld.size()));
                    if (ended == 0) {
                        ::kill(child, signal);
                        ASSERT_EQ(::waitpid(child, &status, 0), child);
                    }
                    const QByteArray after = Read("out.js");
                    EXPECT_TRUE(after == kOld || after == whole) << after.size() << " bytes";
                    if (WIFSIGNALED(status)) {
                        EXPECT_EQ(WTERMSIG(status), signal);
                        interrupted += after == kOld;
                    } else {
                        EXPECT_EQ(WEXITSTATUS(status), 0);  // done before the signal came
                        EXPECT_EQ(after, whole);
                    }
                    if (ended == 0) {
                        break;
                    }
                }
                struct stat same {};
                ASSERT_EQ(::stat(out.c_str(), &same), 0);
                EXPECT_EQ(same.st_ino, before.st_ino);
                EXPECT_EQ(same.st_nlink, before.st_nlink);
                EXPECT_EQ(same.st_uid, before.st_uid);
                EXPECT_EQ(same.st_mode, before.st_mode);
                QStringList expected = {"out.js", "page.html", "tmp"};
                if (c.linked) {
                    expected.prepend("out-link.js");
                }
                EXPECT_EQ(Entries(), expected);
                EXPECT_EQ(Entries("tmp"), QStringList());
            }
        }
    }
    // The signal came in the middle of the writing, not only after it, in most runs.
    EXPECT_GT(interrupted, 0);
}

// After the rename the folder is flushed too, so that a crash right after cannot bring the old
// file back; seen with strace, as the crash itself cannot be had here.
TEST_F(ReplaceTest, FlushesTheFolderAfterTheRename) {
    if (!Shell("command -v strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    Write("page.html", kPage);
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    const QString trace = dir_.filePath("trace");
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "replacing a file" : "a new file");
        QFile::remove(dir_.filePath("folder/out.asp"));
        if (existing) {
            Write("folder/out.asp", kOld);
        }
        QProcess strace;
        // LeakSanitizer cannot work under ptrace; the sanitizer build's leaks are found elsewhere.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        strace.setProcessEnvironment(environment);
        strace.start("strace", {"-f", "-y", "-e", "trace=rename,renameat,renameat2,linkat,fsync",
                                "-o", trace, TARNWICK_CONVERT, "--form", "asp", "-o",
                                dir_.filePath("folder/out.asp"), dir_.filePath("page.html")});
        ASSERT_TRUE(strace.waitForFinished(30000));
        if (strace.exitCode() != 0 && !QFile::exists(trace)) {
            GTEST_SKIP() << "strace cannot trace here: "
                         << strace.readAllStandardError().toStdString();
        }
        EXPECT_EQ(strace.exitCode(), 0);
        EXPECT_EQ(Read("folder/out.asp"), kPageInAsp);
        const QStringList calls = QString::fromUtf8(Read("trace")).split('\n');
        const std::string folder = QFile::encodeName(dir_.filePath("folder")).toStdString();
        qsizetype renamed = -1;
        bool flushed = false;
        for (qsizetype i = 0; i < calls.size(); ++i) {
            const std::string call = calls[i].toStdString();
            if (call.find("rename") != std::string::npos &&
                call.find("out.asp") != std::string::npos && call.ends_with("= 0")) {
                renamed = i;
            }
            flushed = flushed ||
                      (renamed >= 0 && call.find("fsync(") != std::string::npos &&
                       call.find("<" + folder + ">") != std::string::npos && call.ends_with("= 0"));
        }
        EXPECT_GE(renamed, 0) << Read("trace").toStdString();
        EXPECT_TRUE(flushed) << Read("trace").toStdString();
    }
}

// However large the script, written on another thread and sent to the disk as it goes: one
// fsync of the file, and one of its folder after a rename; seen with strace.
TEST_F(ReplaceTest, SyncsTheFileOnceAndItsFolderOnce) {
    if (!Shell("command -v strace")) {
        GTEST_SKIP() << "strace is not installed";
    }
    Write("page.html", QByteArray("<p class=\"x\">a line of the page</p>\n").repeated(400000));
    const QString trace = dir_.filePath("trace");
    const struct {
        const char* what;
        bool linked;
        QStringList synced;  // the files flushed, in order
    } cases[] = {
        {"replaced", false, {"out.js (the new file)", "the folder"}},
        {"written over in place", true, {"out.js"}},
    };
    const std::string folder = QFile::encodeName(dir_.path()).toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir_.filePath("link.js"));
        Write("out.js", kOld);
        if (c.linked) {
            ASSERT_EQ(::link(Native("out.js").c_str(), Native("link.js").c_str()), 0);
        }
        QProcess strace;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        strace.setProcessEnvironment(environment);
        strace.start("strace",
                     {"-f", "-y", "-e", "trace=fsync,fdatasync,sync,syncfs", "-o", trace,
                      TARNWICK_CONVERT, "-o", dir_.filePath("out.js"), dir_.filePath("page.html")});
        ASSERT_TRUE(strace.waitForFinished(60000));
        if (strace.exitCode() != 0 && !QFile::exists(trace)) {
            GTEST_SKIP() << "strace cannot trace here: "
                         << strace.readAllStandardError().toStdString();
        }
        EXPECT_EQ(strace.exitCode(), 0);
        QStringList synced;
        for (const QString& line : QString::fromUtf8(Read("trace")).split('\n')) {
            const std::string call = line.toStdString();
            if (call.find("sync") == std::string::npos ||
                call.find("exited") != std::string::npos) {
                continue;
            }
            if (call.find("<" + folder + ">") != std::string::npos) {
                synced << "the folder";
            } else if (call.find("out.js") != std::string::npos) {
                synced << "out.js";
            } else if (call.find("(deleted)") != std::string::npos ||
                       call.find("<" + folder + "/#") != std::string::npos) {
                synced << "out.js (the new file)";
            } else {
                synced << line;
            }
        }
        EXPECT_EQ(synced, c.synced) << Read("trace").toStdString();
    }
}

}  // namespace
}  // namespace tarnwick

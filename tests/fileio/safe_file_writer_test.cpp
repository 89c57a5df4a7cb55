/*
 * Saves files with SaveFileSafely or SafeFileWriter and then examines the disk: content, inode,
 * owner, mode, link count and leftover entries. Where it matters who saves, the test sets up the
 * folder as root and calls SaveAs, which forks, takes on the user's identity, saves, and sends the
 * error text back through a pipe. Two tables drive the ownership and link cases, with a numbered
 * subfolder for each row. An empty error text means success throughout. Tests that need root, a
 * mount, device nodes or the immutable flag skip themselves where the system refuses.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <functional>

#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/safe_file_writer.h"

namespace tarnwick {
namespace {

// Both contents hold CRLF line ends, so a save that translated line breaks would not read back
// equal.
const QByteArray kOld = "old content\r\n";
const QByteArray kNew = "<?php\r\necho \"new\\n\";\r\n?>\r\n";

// The message of a failed save, or "" for a save that worked.
std::string ErrorOf(const FileResult<>& saved) {
    return saved ? std::string() : saved.error().message.toStdString();
}

// Root, the account called nobody, and a third user who is neither, for files that belong to a
// stranger.
enum class User { Root, Nobody, Other };

uid_t UidOf(User user) {
    // Looked up once per process and then kept; 65534 stands in when the system has no such
    // account.
    static const uid_t nobody = [] {
        const passwd* entry = ::getpwnam("nobody");
        return entry != nullptr ? entry->pw_uid : 65534;
    }();
    return user == User::Root ? 0 : user == User::Nobody ? nobody : 4242;
}

gid_t GidOf(User user) {
    static const gid_t nogroup = [] {
        const passwd* entry = ::getpwnam("nobody");
        return entry != nullptr ? entry->pw_gid : 65534;
    }();
    return user == User::Root ? 0 : user == User::Nobody ? nogroup : 4242;
}

// Saves in a child process that runs as the user, after `before` (a limit, say), and gives the
// message of the failure, "" on success. Root ignores file modes, so only a real unprivileged user
// shows what a user meets.
std::string SaveAs(User user, const std::string& path, const QByteArray& bytes,
                   const std::function<void()>& before = {}) {
    // The child's memory is a copy, so its result can reach the test only through this pipe and
    // the exit status.
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return "<no pipe>";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. The supplementary groups are emptied as well, or those inherited from root could
        // still grant access.
        if (user != User::Root && (::setgroups(0, nullptr) != 0 || ::setgid(GidOf(user)) != 0 ||
                                   ::setuid(UidOf(user)) != 0)) {
            ::_exit(3);
        }
        // Runs in the child and after the change of user, so a limit or signal setting made here
        // ends with the child and does not touch the later tests.
        if (before) {
            before();
        }
        const std::string message = ErrorOf(SaveFileSafely(path, bytes));
        // On success the message is empty, the write returns 0, which equals its size, and the
        // child exits with 0. Leaving by _exit keeps the child from carrying on with the parent's
        // tests or flushing its copy of the parent's output buffers.
        const bool sent = ::write(pipe[1], message.data(), message.size()) ==
                          static_cast<ssize_t>(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipe[1]);
    // The parent has closed its own write end by now; otherwise the loop below would never see the
    // end of the data. It reads before it waits, so a child with a message larger than the pipe
    // holds cannot block for good.
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        message.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The bracketed text equals neither "" nor a real message, so a child that broke down fails
    // the caller's comparison. Exit code 3 means the user could not be taken on, 4 that the
    // message was not sent. The number shown is the raw wait status: code 3 appears as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "<child failed: " + std::to_string(status) + ">";
    }
    return message;
}

// Each test gets a fresh folder, removed with the fixture. An ASSERT inside one of the helpers
// ends only that helper, and the test that called it goes on.
class SafeFileWriterTest : public testing::Test {
  protected:
    void SetUp() override {
        // Reachable by the unprivileged user of the permission cases.
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    }

    // An empty name gives the folder itself without a trailing slash; tests append raw bytes to it
    // for names that a QString could not carry.
    std::string Path(const QString& name) const {
        return QFile::encodeName(dir_.filePath(name)).toStdString();
    }

    void Create(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        // The mode is set last, so the umask cannot trim it and a read-only mode such as 0444
        // cannot get in the way of writing the content.
        ASSERT_EQ(::chmod(Path(name).c_str(), mode), 0);
    }

    void Own(const QString& name, User owner, User group) {
        // Changes a symbolic link itself and not its target, which the planted-link cases depend
        // on.
        ASSERT_EQ(::lchown(Path(name).c_str(), UidOf(owner), GidOf(group)), 0);
    }

    QByteArray Read(const QString& name) const {
        QFile file(dir_.filePath(name));
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Does not follow links, so a link that was replaced by a regular file shows up in the file
    // type.
    struct stat Lstat(const QString& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(Path(name).c_str(), &info), 0);
        return info;
    }

    // Everything in the folder: a temporary file left behind would show here.
    QStringList Entries(const QString& folder = {}) const {
        // Hidden brings in dot files, and System brings in dangling links, FIFOs and devices,
        // which QDir would otherwise leave out. Sorting by name lets the tests compare whole
        // lists.
        return QDir(dir_.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    static bool Root() { return ::geteuid() == 0; }

    QTemporaryDir dir_;
};

TEST_F(SafeFileWriterTest, CreatesANewFile) {
    EXPECT_TRUE(SaveFileSafely(Path("new.php"), kNew));
    EXPECT_EQ(Read("new.php"), kNew);
    EXPECT_EQ(Entries(), QStringList{"new.php"});
}

TEST_F(SafeFileWriterTest, ReplacesAFileAndKeepsItsPermissionBits) {
    // A new file under the common umask 022 would get 0644, so 0604 can only come from the file
    // being replaced.
    Create("out.php", kOld, 0604);
    EXPECT_TRUE(SaveFileSafely(Path("out.php"), kNew));
    EXPECT_EQ(Read("out.php"), kNew);
    EXPECT_EQ(Lstat("out.php").st_mode & 07777, 0604u);
    EXPECT_EQ(Entries(), QStringList{"out.php"});
}

TEST_F(SafeFileWriterTest, WritesAnEmptyFile) {
    Create("out.php", kOld);
    EXPECT_TRUE(SaveFileSafely(Path("out.php"), {}));
    // Read gives "<missing>" for an absent file, so this also shows that the file still exists.
    EXPECT_EQ(Read("out.php"), "");
}

TEST_F(SafeFileWriterTest, KeepsASymbolicLinkAndReplacesWhatItPointsTo) {
    Create("real.php", kOld, 0640);
    // The targets are relative, so each has to be resolved from the folder of its link and not
    // from the working directory. The chain is link2.php, link.php, real.php.
    ASSERT_EQ(::symlink("real.php", Path("link.php").c_str()), 0);
    ASSERT_EQ(::symlink("link.php", Path("link2.php").c_str()), 0);
    EXPECT_TRUE(SaveFileSafely(Path("link2.php"), kNew));
    EXPECT_TRUE(S_ISLNK(Lstat("link.php").st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat("link2.php").st_mode));
    EXPECT_EQ(Read("real.php"), kNew);
    EXPECT_EQ(Lstat("real.php").st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), (QStringList{"link.php", "link2.php", "real.php"}));
}

// A link target as long as the kernel lets one be (4095 bytes) is read whole, not cut off.
TEST_F(SafeFileWriterTest, FollowsTheLongestLink) {
    Create("real.php", kOld);
    std::string target = "real.php";
    // "real.php" has 8 bytes, an even number, so a single "/" goes in first and makes 9. From then
    // on the length is odd and grows by two with each "./": 11, 13 and so on, landing exactly on
    // 4095.
    while (target.size() < PATH_MAX - 1) {
        target.insert(0, target.size() % 2 == 0 ? "/" : "./");  // "././/real.php"
    }
    ASSERT_EQ(target.size(), PATH_MAX - 1u);
    ASSERT_EQ(::symlink(target.c_str(), Path("link.php").c_str()), 0);
    EXPECT_EQ(ErrorOf(SaveFileSafely(Path("link.php"), kNew)), "");
    EXPECT_TRUE(S_ISLNK(Lstat("link.php").st_mode));
    EXPECT_EQ(Read("real.php"), kNew);
}

TEST_F(SafeFileWriterTest, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryFile) {
    Create("out.php", kOld);
    Create("linked.php", kOld);
    // The second name makes linked.php a file that has to be written over in place, the case where
    // writing too early would destroy the old content.
    ASSERT_EQ(::link(Path("linked.php").c_str(), Path("other.php").c_str()), 0);
    for (const QString name : {"out.php", "linked.php"}) {  // replaced, and written over in place
        {
            // The inner block destroys the writer without a Commit, so its clean-up has finished
            // before the content is read.
            SafeFileWriter writer(Path(name));
            ASSERT_TRUE(writer.Open());
            ASSERT_TRUE(writer.Write(kNew.toStdString()));
        }
        EXPECT_EQ(Read(name), kOld);
    }
    EXPECT_EQ(Entries(), (QStringList{"linked.php", "other.php", "out.php"}));
}

TEST_F(SafeFileWriterTest, WritesInPieces) {
    SafeFileWriter writer(Path("out.php"));
    ASSERT_TRUE(writer.Open());
    ASSERT_TRUE(writer.Write("<?php\r\n"));
    ASSERT_TRUE(writer.Write("echo \"new\\n\";\r\n?>\r\n"));
    EXPECT_EQ(Read("out.php"), "<missing>");  // nothing is in place before the commit
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(Read("out.php"), kNew);
}

TEST_F(SafeFileWriterTest, SaysWhyAFileCannotBeCreated) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    // One byte more than the 255 that Linux file systems commonly allow for a name.
    const std::string tooLong = Path(QString(256, u'n'));
    const struct {
        std::string path;
        int errnum;
    } cases[] = {
        {Path("no/such/folder/out.php"), ENOENT},
        {Path("folder"), EISDIR},
        {Path("folder/"), EISDIR},
        {"", ENOENT},
        {tooLong, ENAMETOOLONG},
    };
    // The message must repeat the path as it was given, trailing slash or empty string included.
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(SaveFileSafely(c.path, kNew)),
                  CannotCreateFileMessage(PathText(c.path), c.errnum).toStdString());
    }
    EXPECT_EQ(Entries(), QStringList{"folder"});
}

// The temporary name is short, so the longest name a folder takes can still be replaced; and a
// name that is not UTF-8 is used byte for byte, in the file system and in messages.
TEST_F(SafeFileWriterTest, TakesAnyNameTheFileSystemTakes) {
    const QString longest(255, u'n');
    Create(longest, kOld);
    EXPECT_TRUE(SaveFileSafely(Path(longest), kNew));
    EXPECT_EQ(Read(longest), kNew);

    // The byte FE never occurs in UTF-8. It is joined on as a plain string because going through
    // QString would not keep it.
    const std::string bytes = Path("") + "/\xfe.js";
    EXPECT_TRUE(SaveFileSafely(bytes, kNew));
    struct stat info {};
    EXPECT_EQ(::stat(bytes.c_str(), &info), 0);
    const std::string missing = Path("") + "/\xfe/x.js";
    EXPECT_EQ(MessageBytes(SaveFileSafely(missing, kNew).error().message),
              "Cannot create file \"" + missing + "\". No such file or directory");
    EXPECT_NE(::stat((Path("") + "/\xef\xbf\xbd.js").c_str(), &info), 0);  // not as U+FFFD
    ::unlink(bytes.c_str());  // QTemporaryDir cannot name it to remove it
}

// Which way each file is saved shows in what it keeps: a file replaced by a new one gets a new
// inode; one written over in place keeps its own. Either way the owner, group, mode and links
// stay, unless the file may not be written at all.
struct IdentityCase {
    const char* what;
    User saver;
    User folderOwner;
    mode_t folderMode;
    User fileOwner;
    User fileGroup;
    mode_t fileMode;
    bool hardLink;
    // Also true in the refused rows, since a file that was left alone keeps its inode.
    bool inPlace;       // the inode stays
    const char* error;  // the system's reason when the save is refused, else ""
};

// Replacing a file takes the right to add and rename entries in the folder and to give the new
// file the old owner and group. Nobody cannot hand a file to root or to a group it is not in,
// cannot add entries to a 0555 folder, and cannot rename over another user's file in a sticky
// folder that is not its own; those rows are written in place. Hard links are too, even for root,
// because a new inode would part the two names.
const IdentityCase kIdentityCases[] = {
    {"root saves nobody's 640 file", User::Root, User::Root, 0755, User::Nobody, User::Nobody, 0640,
     false, false, ""},
    {"root saves a 444 file", User::Root, User::Root, 0755, User::Root, User::Root, 0444, false,
     false, ""},
    {"root saves nobody's 4755 file", User::Root, User::Root, 0755, User::Nobody, User::Nobody,
     04755, false, false, ""},
    {"root saves a setuid, setgid and sticky file", User::Root, User::Root, 0755, User::Nobody,
     User::Nobody, 07755, false, false, ""},
    {"root saves a hard link", User::Root, User::Root, 0755, User::Root, User::Root, 0644, true,
     true, ""},
    {"root saves nobody's file in nobody's sticky folder", User::Root, User::Nobody, 01777,
     User::Nobody, User::Nobody, 0600, false, false, ""},
    {"nobody saves its own file", User::Nobody, User::Nobody, 0755, User::Nobody, User::Nobody,
     0640, false, false, ""},
    {"nobody saves its own setgid file", User::Nobody, User::Nobody, 0755, User::Nobody,
     User::Nobody, 02775, false, false, ""},
    {"nobody saves its own hard link", User::Nobody, User::Nobody, 0755, User::Nobody, User::Nobody,
     0644, true, true, ""},
    {"nobody saves its own setgid hard link", User::Nobody, User::Nobody, 0755, User::Nobody,
     User::Nobody, 02775, true, true, ""},
    {"nobody saves root's 666 file", User::Nobody, User::Nobody, 0755, User::Root, User::Root, 0666,
     false, true, ""},
    {"nobody saves its file of a group it is not in", User::Nobody, User::Nobody, 0755,
     User::Nobody, User::Root, 0664, false, true, ""},
    {"nobody saves a writable file in a read-only folder", User::Nobody, User::Root, 0555,
     User::Root, User::Root, 0666, false, true, ""},
    {"nobody saves root's 666 file in a sticky folder", User::Nobody, User::Root, 01777, User::Root,
     User::Root, 0666, false, true, ""},
    {"nobody saves its own 444 file", User::Nobody, User::Nobody, 0755, User::Nobody, User::Nobody,
     0444, false, true, "Permission denied: the file may not be written, and was left as it is"},
    {"nobody saves root's 644 file in a sticky folder", User::Nobody, User::Root, 01777, User::Root,
     User::Root, 0644, false, true,
     "Permission denied: the file may not be written, and was left as it is"},
};

TEST_F(SafeFileWriterTest, KeepsTheOwnerModeAndLinksOfTheFile) {
    if (!Root()) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    int n = 0;
    for (const IdentityCase& c : kIdentityCases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString::number(++n);
        const QString file = folder + "/page.js";
        ASSERT_TRUE(QDir(dir_.path()).mkdir(folder));
        Create(file, kOld, c.fileMode);
        Own(file, c.fileOwner, c.fileGroup);
        ASSERT_EQ(::chmod(Path(file).c_str(), c.fileMode), 0);  // chown cleared setuid and setgid
        if (c.hardLink) {
            ASSERT_EQ(::link(Path(file).c_str(), Path(folder + "/other.js").c_str()), 0);
        }
        Own(folder, c.folderOwner, c.folderOwner);
        ASSERT_EQ(::chmod(Path(folder).c_str(), c.folderMode), 0);
        // Taken after the whole set-up, so with a hard link st_nlink is already 2 and must still
        // be 2 after the save.
        const struct stat before = Lstat(file);

        const std::string error = SaveAs(c.saver, Path(file), kNew);

        // Spelled out here because the reason in the refused rows says more than the system's text
        // for an error number.
        const QString expected = *c.error ? QStringLiteral("Cannot create file \"%1\". %2")
                                                .arg(QString::fromStdString(Path(file)), c.error)
                                          : QString();
        EXPECT_EQ(error, expected.toStdString());
        EXPECT_EQ(Read(file), *c.error ? kOld : kNew);
        const struct stat after = Lstat(file);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // The kernel clears setgid on a group-executable file when an unprivileged process writes
        // to it or changes its owner. The 02775 rows therefore pass only if the bit is there again
        // after the save.
        EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
        EXPECT_EQ(after.st_nlink, before.st_nlink);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(Entries(folder),
                  c.hardLink ? QStringList({"other.js", "page.js"}) : QStringList{"page.js"});
        if (c.hardLink) {
            // Had page.js been replaced by a new file, the other name would still show the old
            // content.
            EXPECT_EQ(Read(folder + "/other.js"), Read(file));
        }
    }
}

// A link in a sticky folder that everyone may write is followed only when it belongs to the saver
// or to the folder's owner, as the kernel's fs.protected_symlinks has it; dangling or not.
struct LinkCase {
    const char* what;
    User saver;
    User folderOwner;
    mode_t folderMode;
    User linkOwner;
    // The link's target does not exist, so following the link means creating it.
    bool dangling;
    bool followed;
};

// A row is refused only when three things meet: the folder is sticky, everyone may write to it,
// and the link belongs to neither the saver nor the folder's owner. In the first row nobody's link
// lies in root's 01777 folder and root saves, so all three hold. With 0777 the sticky bit is gone,
// and with 01775 others may not write, so the same link is followed.
const LinkCase kLinkCases[] = {
    {"root meets nobody's planted link", User::Root, User::Root, 01777, User::Nobody, false, false},
    {"root meets nobody's planted dangling link", User::Root, User::Root, 01777, User::Nobody, true,
     false},
    {"root follows its own link", User::Root, User::Root, 01777, User::Root, false, true},
    {"root follows its own dangling link", User::Root, User::Root, 01777, User::Root, true, true},
    {"root follows the folder owner's link", User::Root, User::Nobody, 01777, User::Nobody, false,
     true},
    {"root follows a link in a folder that is not sticky", User::Root, User::Root, 0777,
     User::Nobody, false, true},
    {"root follows a link in a sticky folder others may not write", User::Root, User::Root, 01775,
     User::Nobody, false, true},
    {"nobody follows its own link", User::Nobody, User::Root, 01777, User::Nobody, false, true},
    {"nobody meets another user's planted link", User::Nobody, User::Root, 01777, User::Other,
     false, false},
};

TEST_F(SafeFileWriterTest, RefusesALinkPlantedInASharedFolder) {
    if (!Root()) {
        GTEST_SKIP() << "needs root to give links to other users";
    }
    int n = 0;
    for (const LinkCase& c : kLinkCases) {
        SCOPED_TRACE(c.what);
        const QString folder = QString::number(++n);
        // The target lies beside the shared folder, as "1-target.js" for the first row, so the
        // folder itself should hold nothing but the link afterwards.
        const QString target = folder + "-target.js";
        const QString link = folder + "/link.js";
        ASSERT_TRUE(QDir(dir_.path()).mkdir(folder));
        if (!c.dangling) {
            // Mode 0666 lets nobody write over the target in place, as it may not create files in
            // the test's top folder, which root owns.
            Create(target, kOld, 0666);
        }
        ASSERT_EQ(::symlink(Path(target).c_str(), Path(link).c_str()), 0);
        Own(link, c.linkOwner, c.linkOwner);
        Own(folder, c.folderOwner, c.folderOwner);
        ASSERT_EQ(::chmod(Path(folder).c_str(), c.folderMode), 0);

        const std::string error = SaveAs(c.saver, Path(link), kNew);

        const QString name = QString::fromStdString(Path(link));
        EXPECT_EQ(error, c.followed ? "" : RefusedLinkMessage(name, name).toStdString());
        // A refused dangling link must not have brought its target into being, hence "<missing>"
        // there.
        EXPECT_EQ(Read(target), c.followed ? kNew : c.dangling ? "<missing>" : kOld);
        EXPECT_TRUE(S_ISLNK(Lstat(link).st_mode));
        EXPECT_EQ(Entries(folder), QStringList{"link.js"});
    }
}

// A write that fails part-way: the file size limit (EFBIG once SIGXFSZ is ignored) and, where a
// small file system can be mounted, a full disk. A file replaced by a new one is left as it was;
// one written over in place gets its old content back, and the message says so.
class FailedWriteTest : public SafeFileWriterTest {
  protected:
    // Tries the three ways a save can go: page.js is replaced, linked.js is written over in place
    // because of its second name, and new.js does not exist yet. `before` sets up the failure
    // inside each child; it is empty when the file system itself is too small.
    void Check(const QString& folder, const std::function<void()>& before, int errnum) {
        // 256 KiB exceeds both the 4096-byte file limit and the 64 KiB file system, so the write
        // is bound to fail part-way.
        const QByteArray big(256 * 1024, 'x');
        const QString file = folder + "/page.js";
        const QString linked = folder + "/linked.js";
        Create(file, kOld);
        Create(linked, kOld);
        ASSERT_EQ(::link(Path(linked).c_str(), Path(folder + "/other.js").c_str()), 0);
        const QString name = QString::fromStdString(Path(file));
        const QString linkedName = QString::fromStdString(Path(linked));
        const QString newName = QString::fromStdString(Path(folder + "/new.js"));

        EXPECT_EQ(SaveAs(User::Root, Path(file), big, before),
                  StreamWriteErrorMessage(name, errnum).toStdString());
        // The old content is only 13 bytes, so putting it back stays below the 4096-byte limit
        // that stopped the new content.
        EXPECT_EQ(SaveAs(User::Root, Path(linked), big, before),
                  OldContentRestoredMessage(linkedName, errnum).toStdString());
        EXPECT_EQ(SaveAs(User::Root, newName.toStdString(), big, before),
                  StreamWriteErrorMessage(newName, errnum).toStdString());

        EXPECT_EQ(Read(file), kOld);
        EXPECT_EQ(Read(linked), kOld);
        EXPECT_EQ(Read(folder + "/other.js"), kOld);
        // new.js must be missing from this list: a failed first save leaves no partial file under
        // the final name.
        EXPECT_EQ(Entries(folder).filter(".js"), (QStringList{"linked.js", "other.js", "page.js"}));
    }
};

TEST_F(FailedWriteTest, OverTheFileSizeLimit) {
    Check(
        ".",
        [] {
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // By default this signal kills the process, and SaveAs would then return its "<child
            // failed" text in place of the message under test.
            std::signal(SIGXFSZ, SIG_IGN);
        },
        EFBIG);
}

TEST_F(FailedWriteTest, OnAFullDisk) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("small"));
    // The mount is attempted only as root, as the left side is tested first.
    if (!Root() || ::mount("tmpfs", Path("small").c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here (not root, or not allowed)";
    }
    // A failed ASSERT inside Check returns here and not out of the test, so the unmount below
    // still happens; a folder with something mounted on it could not be removed.
    Check("small", {}, ENOSPC);
    EXPECT_EQ(::umount(Path("small").c_str()), 0);
}

TEST_F(SafeFileWriterTest, SaysSoOnAReadOnlyFileSystem) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir("ro"));
    if (!Root() || ::mount("tmpfs", Path("ro").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no file system can be mounted here";
    }
    // Has to be created before the remount, after which the file system accepts no more changes.
    Create("ro/page.js", kOld);
    // Remounting changes the flags of the mounted file system and keeps its files, so page.js is
    // still there.
    ASSERT_EQ(::mount("tmpfs", Path("ro").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    // An existing file and a new one are both refused before any content is written, hence the
    // "cannot create" wording and not a stream error.
    for (const char* name : {"ro/page.js", "ro/new.js"}) {
        EXPECT_EQ(ErrorOf(SaveFileSafely(Path(name), kNew)),
                  CannotCreateFileMessage(QString::fromStdString(Path(name)), EROFS).toStdString());
    }
    EXPECT_EQ(Read("ro/page.js"), kOld);
    EXPECT_EQ(::umount(Path("ro").c_str()), 0);
}

// An immutable file may be neither replaced nor written, not even by root.
TEST_F(SafeFileWriterTest, SaysSoForAnImmutableFile) {
    Create("page.js", kOld);
    // Reading access is enough to change the flags, and the same descriptor serves to take the
    // flag off again.
    const int fd = ::open(Path("page.js").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // The present flags are read first and the bit is added to them, so the file's other flags
    // survive.
    const bool made = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                      (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (made) {
        EXPECT_EQ(
            ErrorOf(SaveFileSafely(Path("page.js"), kNew)),
            CannotCreateFileMessage(QString::fromStdString(Path("page.js")), EPERM).toStdString());
        // The flag has to come off before the test ends, or the temporary folder could not delete
        // the file.
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    }
    ::close(fd);
    // Skipping returns from the test at once, so it waits until the descriptor is closed.
    if (!made) {
        GTEST_SKIP() << "no immutable files here (not root, or not supported by the file system)";
    }
    EXPECT_EQ(Read("page.js"), kOld);
    EXPECT_EQ(Entries(), QStringList{"page.js"});
}

TEST_F(SafeFileWriterTest, WritesIntoAFifoInsteadOfReplacingIt) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Held open for reading and writing, so that opening it to write does not wait for a reader.
    const int reader = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // The 26 bytes of kNew fit in the FIFO's buffer, so the save finishes although nothing is read
    // until afterwards.
    EXPECT_TRUE(SaveFileSafely(fifo, kNew));
    QByteArray got(1024, '\0');
    // Non-blocking, so if the save had written nothing this would return -1 at once and not hang;
    // the comparison then sees an empty text and fails.
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(got.left(n > 0 ? n : 0), kNew);
    EXPECT_TRUE(S_ISFIFO(Lstat("fifo").st_mode));
    EXPECT_EQ(Entries(), QStringList{"fifo"});
}

// Device nodes of our own in the test folder, so that a fault could never replace the system's.
TEST_F(SafeFileWriterTest, WritesIntoADeviceInsteadOfReplacingIt) {
    // On Linux, character device 1,3 is the null device, which accepts whatever is written, and
    // 1,7 is the full device, where a write fails with ENOSPC.
    if (::mknod(Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(Path("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here (not root)";
    }
    EXPECT_TRUE(SaveFileSafely(Path("null"), kNew));
    // Opening the full device succeeds and only the write fails, so the stream error is expected
    // here.
    EXPECT_EQ(ErrorOf(SaveFileSafely(Path("full"), kNew)),
              StreamWriteErrorMessage(QString::fromStdString(Path("full")), ENOSPC).toStdString());
    EXPECT_TRUE(S_ISCHR(Lstat("null").st_mode));
    EXPECT_TRUE(S_ISCHR(Lstat("full").st_mode));
    // The same device number shows that the node itself is still there and was not swapped for
    // another.
    EXPECT_EQ(Lstat("full").st_rdev, makedev(1, 7));
    EXPECT_EQ(Entries(), (QStringList{"full", "null"}));
}

}  // namespace
}  // namespace tarnwick

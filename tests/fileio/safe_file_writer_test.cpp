#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "fileio/file_messages.h"
#include "fileio/safe_file_writer.h"

namespace tarnwick {
namespace {

const QByteArray kOld = "old content\r\n";
const QByteArray kNew = "<?php\r\necho \"new\\n\";\r\n?>\r\n";

// The message of a failed save, or "" for a save that worked.
std::string ErrorOf(const FileResult<>& saved) {
    return saved ? std::string() : saved.error().message.toStdString();
}

class SafeFileWriterTest : public testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }

    void Create(const QString& name, const QByteArray& bytes, mode_t mode = 0644) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_EQ(::chmod(QFile::encodeName(Path(name)).constData(), mode), 0);
    }

    QByteArray Read(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    struct stat Lstat(const QString& name) const {
        struct stat info {};
        EXPECT_EQ(::lstat(QFile::encodeName(Path(name)).constData(), &info), 0);
        return info;
    }

    // Everything in the folder: a temporary file left behind would show here.
    QStringList Entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    QTemporaryDir dir_;
};

TEST_F(SafeFileWriterTest, CreatesANewFile) {
    EXPECT_TRUE(SaveFileSafely(Path("new.php"), kNew));
    EXPECT_EQ(Read("new.php"), kNew);
    EXPECT_EQ(Entries(), QStringList{"new.php"});
}

TEST_F(SafeFileWriterTest, ReplacesAFileAndKeepsItsPermissionBits) {
    Create("out.php", kOld, 0604);
    EXPECT_TRUE(SaveFileSafely(Path("out.php"), kNew));
    EXPECT_EQ(Read("out.php"), kNew);
    EXPECT_EQ(Lstat("out.php").st_mode & 07777, 0604u);
    EXPECT_EQ(Entries(), QStringList{"out.php"});
}

TEST_F(SafeFileWriterTest, WritesAnEmptyFile) {
    Create("out.php", kOld);
    EXPECT_TRUE(SaveFileSafely(Path("out.php"), {}));
    EXPECT_EQ(Read("out.php"), "");
}

TEST_F(SafeFileWriterTest, KeepsASymbolicLinkAndReplacesWhatItPointsTo) {
    Create("real.php", kOld, 0640);
    ASSERT_EQ(::symlink("real.php", QFile::encodeName(Path("link.php")).constData()), 0);
    ASSERT_EQ(::symlink("link.php", QFile::encodeName(Path("link2.php")).constData()), 0);
    EXPECT_TRUE(SaveFileSafely(Path("link2.php"), kNew));
    EXPECT_TRUE(S_ISLNK(Lstat("link.php").st_mode));
    EXPECT_TRUE(S_ISLNK(Lstat("link2.php").st_mode));
    EXPECT_EQ(Read("real.php"), kNew);
    EXPECT_EQ(Lstat("real.php").st_mode & 07777, 0640u);
    EXPECT_EQ(Entries(), (QStringList{"link.php", "link2.php", "real.php"}));
}

TEST_F(SafeFileWriterTest, AnAbandonedWriteLeavesTheOldFileAndNoTemporaryFile) {
    Create("out.php", kOld);
    {
        SafeFileWriter writer(Path("out.php"));
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write(kNew));
    }
    EXPECT_EQ(Read("out.php"), kOld);
    EXPECT_EQ(Entries(), QStringList{"out.php"});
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
    const struct {
        QString path;
        int errnum;
    } cases[] = {
        {Path("no/such/folder/out.php"), ENOENT},
        {Path("folder"), EISDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorOf(SaveFileSafely(c.path, kNew)),
                  CannotCreateFileMessage(c.path, c.errnum).toStdString());
    }
    EXPECT_EQ(Entries(), QStringList{"folder"});
}

// The write of a regular file fails as on a full disk: the file size limit makes write() fail
// with EFBIG once SIGXFSZ is ignored. Root ignores file modes, so this works in CI as well.
TEST_F(SafeFileWriterTest, AFailedWriteKeepsTheOldFile) {
    Create("out.php", kOld);
    const QByteArray big(256 * 1024, 'x');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        ::_exit(ErrorOf(SaveFileSafely(Path("out.php"), big)) ==
                        StreamWriteErrorMessage().toStdString()
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Read("out.php"), kOld);
    EXPECT_EQ(Entries(), QStringList{"out.php"});
}

TEST_F(SafeFileWriterTest, WritesIntoAFifoInsteadOfReplacingIt) {
    const QByteArray fifo = QFile::encodeName(Path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Held open for reading and writing, so that opening it to write does not wait for a reader.
    const int reader = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(SaveFileSafely(Path("fifo"), kNew));
    QByteArray got(1024, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(got.left(n > 0 ? n : 0), kNew);
    EXPECT_TRUE(S_ISFIFO(Lstat("fifo").st_mode));
    EXPECT_EQ(Entries(), QStringList{"fifo"});
}

// Device nodes of our own in the test folder, so that a fault could never replace the system's.
TEST_F(SafeFileWriterTest, WritesIntoADeviceInsteadOfReplacingIt) {
    const QByteArray null = QFile::encodeName(Path("null"));
    const QByteArray full = QFile::encodeName(Path("full"));
    if (::mknod(null.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(full.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here (not root)";
    }
    EXPECT_TRUE(SaveFileSafely(Path("null"), kNew));
    EXPECT_EQ(ErrorOf(SaveFileSafely(Path("full"), kNew)), StreamWriteErrorMessage().toStdString());
    EXPECT_TRUE(S_ISCHR(Lstat("null").st_mode));
    EXPECT_TRUE(S_ISCHR(Lstat("full").st_mode));
    EXPECT_EQ(Lstat("full").st_rdev, makedev(1, 7));
    EXPECT_EQ(Entries(), (QStringList{"full", "null"}));
}

}  // namespace
}  // namespace tarnwick

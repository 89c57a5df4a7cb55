#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <map>
#include <utility>

namespace tarnwick {

using Files = std::map<QString, QByteArray>;  // name in the test folder -> content

inline const QByteArray kOld = "an older script\r\n";
inline const QByteArray kPage = "<p class=\"x\">hi</p>\n";
inline const QByteArray kPageInAsp = "<%\r\nResponse.Write \"<p class=\"\"x\"\">hi</p>\"\r\n%>\r\n";

// The converter's runs against the files of a fresh folder.
class FolderTest : public testing::Test {
  protected:
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QByteArray NativePath(const QString& name) const { return QFile::encodeName(Path(name)); }

    // A new empty folder for the next case; shared makes it and its files writable by everyone.
    void Renew() {
        QTemporaryDir fresh;
        std::swap(dir_, fresh);
        if (shared_) {
            ShareWithEveryone();
        }
    }

    // For cases that run as nobody too.
    void ShareWithEveryone() {
        shared_ = true;
        ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    }

    void Create(const Files& files) {
        for (const auto& [name, content] : files) {
            QFile file(Path(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(content), content.size());
            file.close();
            if (shared_) {
                ASSERT_EQ(::chmod(NativePath(name).constData(), 0666), 0);
            }
        }
    }

    // Every entry of the folder: no temporary file may be left.
    Files Contents() const {
        Files files;
        const QStringList names =
            QDir(dir_.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : names) {
            QFile file(Path(name));
            files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
        }
        return files;
    }

    // "{dir}" stands for the test folder.
    QString Fill(QString text) const { return text.replace("{dir}", dir_.path()); }

    QTemporaryDir dir_;

  private:
    bool shared_ = false;
};

}  // namespace tarnwick

/*
 * Gives window tests a temporary folder, removed with the object, to write input files in and read
 * saved ones back as raw bytes.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tarnwick {

// The files one window test imports and saves.
class PageFolder : public QTemporaryDir {
  public:
    QString Write(const QString& name, const QByteArray& bytes) const {
        const QString path = filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write a test file");
        }
        return path;
    }

    // The marker text keeps a missing file from passing for an empty one.
    static QByteArray Read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
};

}  // namespace tarnwick

#include "mainwindow/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>

#include "fileio/safe_file_writer.h"
#include "fileio/text_file_reader.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/file_drop.h"

namespace tarnwick {

FileCommands::FileCommands(QPlainTextEdit& source, QPlainTextEdit& output,
                           FileDialogSource& dialogs)
    : source_(source), output_(output), sourceText_(source), script_(output), dialogs_(dialogs) {
    ImportDroppedFiles(source_, [this](const QString& path) {
        RunHandler(source_.window(), [this, &path] { ImportFile(path); });
    });
}

void FileCommands::Import() {
    if (const auto path = Choose(FileDialogSource::Purpose::Open, lastOpenName_)) {
        ImportFile(*path);
    }
}

void FileCommands::Save() {
    if (const auto path = Choose(FileDialogSource::Purpose::Save, lastSaveName_)) {
        SaveFile(*path);
    }
}

void FileCommands::Copy() {
    output_.selectAll();
    QGuiApplication::clipboard()->setText(script_.Text());
}

void FileCommands::Clear() {
    output_.clear();
}

void FileCommands::ImportFile(const QString& path) {
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFile(path, kMemoCapacity);
    if (!file) {
        throw UserError(file.error().message);
    }
    lastImport_ = file->encoding;
    sourceText_.Show(file->text);
}

void FileCommands::SaveFile(const QString& path) const {
    QString text = script_.Text();
    text.replace(u'\n', QStringLiteral("\r\n"));
    const std::optional<QByteArray> bytes = EncodeText(text, lastImport_);
    if (!bytes) {
        throw UserError(
            QStringLiteral("The text cannot be saved in %1, the encoding of the file imported "
                           "last: it holds characters that %1 cannot represent")
                .arg(CharsetName(ScriptCharset(lastImport_))));
    }
    if (const FileResult<> saved = SaveFileSafely(QFile::encodeName(path).toStdString(), *bytes);
        !saved) {
        throw UserError(saved.error().message);
    }
}

std::optional<QString> FileCommands::Choose(FileDialogSource::Purpose purpose,
                                            QString& lastName) const {
    std::optional<QString> path = dialogs_.ChooseFile(purpose, *source_.window(), lastName);
    if (path) {
        lastName = *path;
    }
    return path;
}

}  // namespace tarnwick

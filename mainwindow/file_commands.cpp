#include "mainwindow/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

#include "fileio/safe_file_writer.h"
#include "fileio/text_file_reader.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/file_drop.h"
#include "mainwindow/main_window.h"

namespace tarnwick {

FileCommands::FileCommands(TForm1& window)
    : QObject(&window), chooseFile(ExecuteFileDialog), window_(window) {
    ImportDroppedFiles(*window.Memo1, [this](const QString& path) {
        RunHandler(&window_, [this, &path] { ImportFile(path); });
    });
}

FileCommands& FileCommands::Of(TForm1& window) {
    return *window.findChild<FileCommands*>(QString(), Qt::FindDirectChildrenOnly);
}

void FileCommands::Import() {
    window_.CreateFileDialogs();
    if (const auto path = Choose(*window_.OpenDialog1, lastOpenName_)) {
        ImportFile(*path);
    }
}

void FileCommands::Save() {
    window_.CreateFileDialogs();
    if (const auto path = Choose(*window_.SaveDialog1, lastSaveName_)) {
        SaveFile(*path);
    }
}

void FileCommands::Copy() {
    window_.Memo2->selectAll();
    QGuiApplication::clipboard()->setText(EditorText(*window_.Memo2));
}

void FileCommands::Clear() {
    window_.Memo2->clear();
}

void FileCommands::ImportFile(const QString& path) {
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFile(path, kMemoCapacity);
    if (!file) {
        throw UserError(file.error().message);
    }
    lastImport_ = file->encoding;
    // Equal text keeps the caret and the undo history.
    if (file->text != EditorText(*window_.Memo1)) {
        window_.Memo1->setPlainText(file->text);
    }
}

void FileCommands::SaveFile(const QString& path) const {
    QString text = EditorText(*window_.Memo2);
    text.replace(u'\n', QStringLiteral("\r\n"));
    const std::optional<QByteArray> bytes = EncodeText(text, lastImport_);
    if (!bytes) {
        throw UserError(
            QStringLiteral("The text cannot be saved in %1, the encoding of the file imported "
                           "last: it holds characters that %1 cannot represent")
                .arg(CharsetName(lastImport_.charset)));
    }
    if (const FileResult<> saved = SaveFileSafely(path, *bytes); !saved) {
        throw UserError(saved.error().message);
    }
}

std::optional<QString> FileCommands::Choose(QFileDialog& dialog, QString& lastName) const {
    std::optional<QString> path = chooseFile(dialog, lastName);
    if (path) {
        lastName = *path;
    }
    return path;
}

}  // namespace tarnwick

#include "mainwindow/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "fileio/chosen_encoding_reader.h"
#include "fileio/file_messages.h"
#include "fileio/safe_file_writer.h"
#include "fileio/text_file_reader.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/save_encoding.h"

namespace tarnwick {

FileCommands::FileCommands(QPlainTextEdit& source, QPlainTextEdit& output,
                           FileDialogSource& dialogs)
    : source_(source),
      output_(output),
      sourceText_(source, QStringLiteral("\n")),
      script_(output, QStringLiteral("\r\n")),
      dialogs_(dialogs) {}

FileResult<> FileCommands::Import() {
    const auto path = Choose(FileDialogSource::Purpose::Open, lastOpenName_);
    return path ? ImportFile(*path) : FileResult<>();
}

FileResult<> FileCommands::Save() {
    const auto path = Choose(FileDialogSource::Purpose::Save, lastSaveName_);
    return path ? SaveFile(*path) : FileResult<>();
}

void FileCommands::Copy() {
    output_.selectAll();
    QGuiApplication::clipboard()->setText(script_.Text());
}

void FileCommands::Clear() {
    ReplaceText(output_, QString());
    // No page is left, so the next typed one is UTF-8. The script's own encoding stays, for an
    // undo of the Clear brings the script back.
    if (output_.document()->isEmpty() && source_.document()->isEmpty()) {
        pageEncoding_ = {};
        lastImportPath_.clear();
    }
}

FileResult<> FileCommands::ImportFile(const QString& path) {
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFile(path, kMemoCapacity);
    if (!file) {
        return std::unexpected(file.error());
    }
    // The script already made keeps the encoding it was made for.
    pageEncoding_ = file->encoding;
    lastImportPath_ = path;
    sourceText_.Show(file->text);
    return {};
}

FileResult<> FileCommands::ReloadAs(Charset charset) {
    if (lastImportPath_.isEmpty()) {
        return {};
    }
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFileAs(lastImportPath_, kMemoCapacity, charset);
    if (!file) {
        return std::unexpected(file.error());
    }
    pageEncoding_ = file->encoding;
    sourceText_.Show(file->text);
    return {};
}

void FileCommands::ShowOutput(const QString& text, Charset charset) {
    scriptCharset_ = charset;
    script_.Show(text);
}

FileResult<> FileCommands::SaveFile(const QString& path) {
    // The script's own line breaks, which a heredoc's text relies on; CR LF where typed.
    const QString script = script_.Text();
    std::expected<QByteArray, Unencodable> bytes =
        EncodeScript(DeclaringCharset(script, scriptCharset_), scriptCharset_);
    if (!bytes && scriptCharset_ != Charset::Utf8) {
        if (!AskYesNo(source_.window(),
                      UnencodableQuestion(script, bytes.error(), scriptCharset_))) {
            return {};
        }
        scriptCharset_ = Charset::Utf8;
        bytes = EncodeScript(DeclaringCharset(script, scriptCharset_), scriptCharset_);
    }
    if (!bytes) {
        return Failure(BrokenCharacterMessage());
    }
    return SaveFileSafely(QFile::encodeName(path).toStdString(), *bytes);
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

#include "mainwindow/file_commands.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <memory>
#include <utility>

#include "fileio/chosen_encoding_reader.h"
#include "fileio/file_messages.h"
#include "fileio/safe_file_writer.h"
#include "fileio/text_file_reader.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/save_encoding.h"
#include "mainwindow/undone_with_text.h"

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
    // The clipboard gets the kept script, not the editor's selection, in which the script's own
    // line breaks are already lost.
    QGuiApplication::clipboard()->setText(script_.Text());
}

void FileCommands::Clear() {
    // No page is left, so the next typed one is UTF-8; an undo of the Clear brings the page's
    // encoding back, for the page's text may be undone back into the source editor. The script's
    // own encoding stays, for that undo brings the script back.
    Page before = page_;
    if (source_.document()->isEmpty()) {
        page_ = {};
    }
    auto page = std::make_unique<UndoneWithText<Page>>(page_, std::move(before), page_);
    if (output_.document()->isEmpty()) {
        ReplaceText(output_, QString(), page.release());
    } else {
        // Through the kept text, so that an undo brings the script's own line breaks back too.
        script_.Show(QString(), std::move(page));
    }
}

FileResult<> FileCommands::ImportFile(const QString& path) {
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFile(path, kMemoCapacity);
    if (!file) {
        return std::unexpected(file.error());
    }
    // The script already made keeps the encoding it was made for.
    ShowPage(file->text, {file->encoding, path});
    return {};
}

FileResult<> FileCommands::ReloadAs(Charset charset) {
    if (page_.path.isEmpty()) {
        return {};
    }
    const BusyCursor busy;
    FileResult<DecodedText> file = ReadTextFileAs(page_.path, kMemoCapacity, charset);
    if (!file) {
        return std::unexpected(file.error());
    }
    ShowPage(file->text, {file->encoding, page_.path});
    return {};
}

void FileCommands::ShowPage(const QString& text, Page page) {
    Page before = std::exchange(page_, std::move(page));
    sourceText_.Show(text, std::make_unique<UndoneWithText<Page>>(page_, std::move(before), page_));
}

TextEncoding FileCommands::SourceEncoding() const {
    if (ScriptCharset(page_.encoding) == Charset::Utf8 ||
        EncodeText(SourceText(), page_.encoding)) {
        return page_.encoding;
    }
    return {};
}

void FileCommands::ShowPastedPage(const QString& page) {
    sourceText_.Show(page);
}

void FileCommands::ShowOutput(const QString& text, Charset charset) {
    const Charset before = std::exchange(scriptCharset_, charset);
    script_.Show(text, std::make_unique<UndoneWithText<Charset>>(scriptCharset_, before, charset));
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
        // A cancel keeps the earlier name. A chosen one is remembered even if the reading or
        // writing that follows fails.
        lastName = *path;
    }
    return path;
}

}  // namespace tarnwick

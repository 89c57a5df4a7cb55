#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "fileio/file_error.h"
#include "fileio/text_encoding.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/kept_text.h"

class QPlainTextEdit;

namespace tarnwick {

// Import, Save, Copy and Clear of the window, the file dropped on it, and the encodings of the
// two editors' texts. A failure is given back for the window to show.
class FileCommands {
  public:
    // The most Import puts into the source editor: 32 MiB of file, far beyond any page, and loaded
    // within seconds, so a mistaken choice (a disc image, a log) cannot freeze the window.
    static constexpr qint64 kMemoCapacity = qint64{32} << 20;

    FileCommands(QPlainTextEdit& source, QPlainTextEdit& output, FileDialogSource& dialogs);
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    FileResult<> Import();
    FileResult<> Save();
    void Copy();
    void Clear();

    FileResult<> ImportFile(const QString& path);
    // The file imported last, read again in the chosen charset; nothing when there is none.
    FileResult<> ReloadAs(Charset charset);
    bool CanReload() const { return !page_.path.isEmpty(); }
    // How the source editor's page is stored: the imported file's encoding, UTF-8 for a typed one.
    // An undo or redo of an Import or reload brings back the encoding with the text.
    TextEncoding PageEncoding() const { return page_.encoding; }
    // What Convert and the reverse read the source editor's text in: PageEncoding(), or UTF-8
    // where the charset of its script cannot hold the text (typed or pasted in since).
    TextEncoding SourceEncoding() const;
    // The charset Save writes the output editor's text in: the one it was made for, also after an
    // undo or redo of the step that made it.
    Charset ScriptEncoding() const { return scriptCharset_; }
    void SetScriptEncoding(Charset charset) { scriptCharset_ = charset; }
    // The source editor's text for Convert, and the output editor's script that Save and Copy
    // take, each with the characters its editor would turn into line breaks kept.
    QString SourceText() const { return sourceText_.Text(); }
    // Where a position in SourceText() is in the source editor, which shows a CR LF as one line
    // break.
    qsizetype SourceEditorPosition(qsizetype textPosition) const {
        return sourceText_.EditorPosition(textPosition);
    }
    // Shows a page pasted as the source editor's whole text, as one undo step, its line breaks
    // and the characters the editor would turn into them kept as an import keeps a file's.
    void ShowPastedPage(const QString& page);
    // Fills the output editor, as one undo step, with text to be saved in `charset`.
    void ShowOutput(const QString& text, Charset charset);
    FileResult<> SaveFile(const QString& path);

  private:
    // The source editor's page: how it was stored, and the file it came from (empty if typed).
    struct Page {
        TextEncoding encoding;
        QString path;
    };
    void ShowPage(const QString& text, Page page);
    std::optional<QString> Choose(FileDialogSource::Purpose purpose, QString& lastName) const;

    QPlainTextEdit& source_;
    QPlainTextEdit& output_;
    KeptText sourceText_;
    KeptText script_;
    FileDialogSource& dialogs_;
    Page page_;
    Charset scriptCharset_ = Charset::Utf8;
    QString lastOpenName_;
    QString lastSaveName_;
};

}  // namespace tarnwick

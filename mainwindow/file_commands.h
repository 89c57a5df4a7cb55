#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include "fileio/text_encoding.h"
#include "mainwindow/file_dialogs.h"
#include "mainwindow/kept_text.h"

class QPlainTextEdit;

namespace tarnwick {

// Import, Save, Copy and Clear of the window, and the file dropped on the source editor. A
// failure is raised as a UserError for the window to show.
class FileCommands {
  public:
    // The most Import puts into the source editor: 32 MiB of file, far beyond any page, and loaded
    // within seconds, so a mistaken choice (a disc image, a log) cannot freeze the window.
    static constexpr qint64 kMemoCapacity = qint64{32} << 20;

    FileCommands(QPlainTextEdit& source, QPlainTextEdit& output, FileDialogSource& dialogs);
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    void Import();
    void Save();
    void Copy();
    void Clear();

    void ImportFile(const QString& path);
    // How the page imported last was stored; a script is saved to match it.
    TextEncoding PageEncoding() const { return lastImport_; }
    // The source editor's text for Convert, and the output editor's script that Save and Copy
    // take, each with the characters its editor would turn into line breaks kept.
    QString SourceText() const { return sourceText_.Text(); }
    void ShowScript(const QString& script) { script_.Show(script); }
    void SaveFile(const QString& path) const;

  private:
    std::optional<QString> Choose(FileDialogSource::Purpose purpose, QString& lastName) const;

    QPlainTextEdit& source_;
    QPlainTextEdit& output_;
    KeptText sourceText_;
    KeptText script_;
    FileDialogSource& dialogs_;
    TextEncoding lastImport_;
    QString lastOpenName_;
    QString lastSaveName_;
};

}  // namespace tarnwick

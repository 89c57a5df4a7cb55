#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

#include "fileio/text_encoding.h"

class QFileDialog;

namespace tarnwick {

class TForm1;

// Import, Save, Copy and Clear of the window, and the file dropped on the source editor. Lives as
// a child of the window; a failure is raised as a UserError for the window to show.
class FileCommands : public QObject {
    Q_OBJECT

  public:
    // The most Import puts into the source editor: 32 MiB of file, far beyond any page, and loaded
    // within seconds, so a mistaken choice (a disc image, a log) cannot freeze the window.
    static constexpr qint64 kMemoCapacity = qint64{32} << 20;

    explicit FileCommands(TForm1& window);
    static FileCommands& Of(TForm1& window);

    void Import();
    void Save();
    void Copy();
    void Clear();

    void ImportFile(const QString& path);
    void SaveFile(const QString& path) const;

    // Shows a dialog opening on the last name and gives the chosen path, or nothing on cancel.
    // Tests put a stand-in here to choose without the dialog.
    std::function<std::optional<QString>(QFileDialog& dialog, const QString& lastName)> chooseFile;

  private:
    std::optional<QString> Choose(QFileDialog& dialog, QString& lastName) const;

    TForm1& window_;
    TextEncoding lastImport_;
    QString lastOpenName_;
    QString lastSaveName_;
};

}  // namespace tarnwick

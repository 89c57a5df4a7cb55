#pragma once

#include <QString>

#include <optional>

#include "fileio/spool.h"

namespace tarnwick {

// A text kept aside for an undo: its UTF-16 as it is, in an unnamed file in the temporary folder
// once it is large (see Spool), so that the memory it took comes back. Where that file cannot be
// written (a full disk, no temporary folder) the text stays in memory instead: it is never lost.
class StoredText {
  public:
    StoredText() = default;
    explicit StoredText(const QString& text);

    // The text as it was given; nothing where its file can no longer be read.
    std::optional<QString> Text() const;
    qsizetype Size() const { return size_; }
    // Where its file could not be written.
    bool InMemory() const { return !spool_ && size_ > 0; }

  private:
    qsizetype size_ = 0;
    std::optional<Spool> spool_;
    QString memory_;  // where it could not be spooled
};

}  // namespace tarnwick

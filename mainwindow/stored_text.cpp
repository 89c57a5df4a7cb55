/*
 * Writes a text's UTF-16 bytes to a Spool and reads them back on request. An empty text has
 * neither spool nor copy, and `size_` alone tells it apart.
 */
#include "mainwindow/stored_text.h"

#include <span>
#include <string_view>

namespace tarnwick {

StoredText::StoredText(const QString& text) : size_(text.size()) {
    if (text.isEmpty()) {
        return;
    }
    Spool spool;
    const std::string_view bytes(reinterpret_cast<const char*>(text.constData()),
                                 static_cast<std::size_t>(text.size()) * sizeof(QChar));
    // The spool becomes a member only after the whole write succeeds, so a set `spool_` means a
    // complete text.
    if (spool.Append(bytes)) {
        spool_.emplace(std::move(spool));
    } else {
        memory_ = text;
    }
}

std::optional<QString> StoredText::Text() const {
    if (!spool_) {
        return size_ == 0 ? QString() : memory_;
    }
    QString text(size_, Qt::Uninitialized);
    const std::span<char> bytes(reinterpret_cast<char*>(text.data()),
                                static_cast<std::size_t>(size_) * sizeof(QChar));
    // A read may return less than asked for, so it goes on from where the last one ended.
    for (std::size_t done = 0; done < bytes.size();) {
        const auto read = spool_->ReadAt(static_cast<off_t>(done), bytes.subspan(done));
        if (!read || *read == 0) {
            return std::nullopt;
        }
        done += *read;
    }
    return text;
}

}  // namespace tarnwick

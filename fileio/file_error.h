#pragma once

#include <QString>

#include <expected>

namespace tarnwick {

// Why a file operation failed, worded as the window shows it, without the final full stop.
struct FileError {
    QString message;
};

// Every fallible operation in fileio/ gives its value or the reason it failed.
template <class T = void>
using FileResult = std::expected<T, FileError>;

inline std::unexpected<FileError> Failure(QString message) {
    return std::unexpected(FileError{std::move(message)});
}

}  // namespace tarnwick

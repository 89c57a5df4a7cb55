#include "cli/output_sink.h"

#include <QFile>

#include <unistd.h>

#include <cerrno>

#include "fileio/file_messages.h"
#include "fileio/safe_file_writer.h"

namespace tarnwick {
namespace {

bool WriteAllToStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
}

}  // namespace

OutputSink::OutputSink() = default;
OutputSink::~OutputSink() = default;

bool OutputSink::Open(const std::optional<std::string>& path) {
    if (!path) {
        return true;
    }
    file_ = std::make_unique<SafeFileWriter>(QFile::decodeName(path->c_str()));
    return file_->Open();
}

bool OutputSink::Write(std::string_view bytes) {
    if (file_) {
        return file_->Write(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    if (!WriteAllToStandardOutput(bytes)) {
        error_ = StreamWriteErrorMessage();
        return false;
    }
    return true;
}

bool OutputSink::Finish() {
    return file_ ? file_->Commit() : true;
}

const QString& OutputSink::Error() const {
    return file_ ? file_->Error() : error_;
}

}  // namespace tarnwick

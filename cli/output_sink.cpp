/*
 * Sends the output either through a descriptor the program already holds or through a
 * SafeFileWriter. Open decides which: afterwards file_ is set for a file to be replaced, and
 * otherwise fd_ is used. Write and Finish follow that choice, and Finish must come last, since a
 * file is put in place only by its Commit.
 */
#include "cli/output_sink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/standard_descriptors.h"
#include "fileio/file_messages.h"
#include "fileio/path_text.h"
#include "fileio/safe_file_writer.h"
#include "fileio/save_target.h"
#include "fileio/whole_io.h"

namespace tarnwick {
namespace {

// The descriptor that path names among those we already have, if any.
std::optional<int> OwnDescriptor(const std::string& path) {
    if (const std::optional<int> fd = DescriptorNamed(path)) {
        return fd;
    }
    // Catches an ordinary path to the file that standard output was redirected to, as in `-o log
    // >> log`, by comparing device and inode. A path that does not exist yet fails in stat and is
    // treated as a new file.
    struct stat named {};
    struct stat out {};
    if (::stat(path.c_str(), &named) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
        named.st_dev == out.st_dev && named.st_ino == out.st_ino) {
        return STDOUT_FILENO;
    }
    return std::nullopt;
}

}  // namespace

// The constructor and destructor are defined here because unique_ptr needs the complete
// SafeFileWriter, which the header only declares.
OutputSink::OutputSink() = default;
OutputSink::~OutputSink() = default;

FileResult<> OutputSink::Open(const std::optional<std::string>& path,
                              const std::optional<FileIdentity>& input, const QString& inputName) {
    if (!path || *path == "-") {
        name_ = QStringLiteral("(standard output)");
        fd_ = STDOUT_FILENO;
    } else if (const auto fd = OwnDescriptor(*path)) {
        name_ = PathText(*path);
        if (*fd == STDIN_FILENO) {
            return Failure(StandardInputAsOutputMessage(name_));
        }
        if (!WritableAtStart(*fd)) {
            return Failure(CannotCreateFileMessage(name_, EBADF));
        }
        fd_ = *fd;
    } else {
        name_ = PathText(*path);
        file_ = std::make_unique<SafeFileWriter>(*path);
        // The writer is told of the input before it opens; this branch returns early and does not
        // reach the identity check below.
        if (input) {
            file_->KeepFromWritingInto(*input, inputName);
        }
        return file_->Open();
    }
    // Appending to the file being read would read the script back for ever.
    if (input && RegularFileIdentity(fd_) == input) {
        return Failure(InputIsOutputMessage(inputName, name_));
    }
    return {};
}

FileResult<> OutputSink::Write(std::string_view bytes) {
    if (file_) {
        return file_->Write(bytes);
    }
    if (auto written = WriteWhole(fd_, bytes); !written) {
        return Failure(StreamWriteErrorMessage(name_, written.error()));
    }
    return {};
}

FileResult<> OutputSink::Finish() {
    return file_ ? file_->Commit() : FileResult<>();
}

}  // namespace tarnwick

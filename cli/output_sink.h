#pragma once

#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "fileio/file_error.h"
#include "fileio/file_identity.h"

namespace tarnwick {

class SafeFileWriter;

// Where the script goes: standard output ("-" or no path), or a file (named as bytes) that is
// replaced only once the whole script is written (see SafeFileWriter). A file that is one of the
// descriptors the program was given (/dev/stdout, /dev/fd/N, or the very file standard output
// is) is written through that descriptor, so that a shell's `>>` appends; standard input is not
// one. What would write into the input while it is read is refused before anything is written.
// Failures come as the window's messages.
class OutputSink {
  public:
    OutputSink();
    ~OutputSink();  // an unfinished file is abandoned and the old one kept
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    // input: the file being read, when it is a regular file; inputName names it in messages.
    FileResult<> Open(const std::optional<std::string>& path,
                      const std::optional<FileIdentity>& input, const QString& inputName);
    FileResult<> Write(std::string_view bytes);
    FileResult<> Finish();

    // Whether what the path would be opened as is likely to take back what was written
    // (CanTakeBack), told before anything is opened.
    static bool MayTakeBack(const std::optional<std::string>& path);
    // Whether TakeBack can undo every Write so far: a file not yet committed, or standard
    // output that is a regular file written at its end, which is cut back to where it ended.
    bool CanTakeBack() const;
    // Drops what was written, to write the script again from its start.
    FileResult<> TakeBack();
    // Drops what was written for good, where CanTakeBack.
    void Abandon();

  private:
    std::unique_ptr<SafeFileWriter> file_;
    std::string path_;  // of file_
    std::optional<FileIdentity> input_;
    QString inputName_;
    int fd_ = -1;     // when not a file
    off_t end_ = -1;  // where fd_, a regular file, ended when opened
    QString name_;
};

}  // namespace tarnwick

#pragma once

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "fileio/encoding_detector.h"
#include "fileio/file_error.h"
#include "fileio/file_identity.h"
#include "fileio/text_encoding.h"

namespace tarnwick {

// A script's bytes as one view. A regular file that starts with no UTF-16 mark is mapped where
// it is and read once: its encoding is checked on a thread of its own a little ahead of the
// reader, which works on the guess its first bytes give until FinishCheck. Anything else is read
// through the same PageReader as a page to convert, which finds its encoding, refuses what is no
// text and keeps a pipe in a spool; then the file or the spool is mapped, and a UTF-16 script is
// mapped as the UTF-8 the reader gives. Pages already read can be given back, so that memory stays
// bounded whatever the size. A file that shrinks while it is mapped reads as zeros past its new
// end, and Changed() says so.
class MappedScript {
  public:
    MappedScript() = default;
    MappedScript(const MappedScript&) = delete;
    MappedScript& operator=(const MappedScript&) = delete;
    ~MappedScript();

    FileResult<> Open(const std::string& path);

    // As found in the file, or until FinishCheck as its first bytes lean; the bytes are in its
    // ScriptCharset.
    const TextEncoding& Encoding() const { return encoding_; }
    // Checks the bytes not given back yet and ends the check: the encoding the whole file is
    // in, as Encoding() then gives it, or why the file is no text.
    FileResult<TextEncoding> FinishCheck();

    std::string_view Bytes() const { return {data_, size_}; }
    // Gives back the pages before `offset`, which lets the check go on; they are read again
    // from the file if needed.
    void Release(std::size_t offset);
    bool Changed() const;
    const QString& Name() const { return name_; }
    // The file read, when it is a regular file (standard input may be one).
    const std::optional<FileIdentity>& Identity() const { return identity_; }

  private:
    FileResult<> Map(int fd, off_t from, off_t size);
    void Unmap();
    void CheckUpTo(std::size_t offset);
    void CheckAhead();
    void StopChecking();
    // The whole pages of [from, to) out of memory, to be read again from the file if needed.
    void GiveBack(std::size_t from, std::size_t to) const;

    const char* mapBase_ = nullptr;
    std::size_t mapLength_ = 0;
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    QString name_;
    std::optional<FileIdentity> identity_;
    TextEncoding encoding_;
    std::optional<EncodingDetector> detector_;
    std::size_t checked_ = 0;  // bytes fed to the detector
    // The check's thread, which stays at most kCheckLead bytes ahead of what was given back.
    std::thread checker_;
    std::atomic<std::size_t> givenBack_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace tarnwick

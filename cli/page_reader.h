#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/input_file.h"
#include "cli/read_ahead.h"
#include "conversion/heredoc_plan.h"
#include "fileio/encoding_detector.h"
#include "fileio/file_error.h"
#include "fileio/spool.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"

namespace tarnwick {

// The converter's page, given piece by piece in the charset its script is written in: UTF-16
// becomes UTF-8 as it is read, other pages pass as they are. Exact mode must know the page's
// encoding before its first statement, and any byte can decide it. Where what was written can
// be taken back, a regular file is converted on a guess and checked in the same reading, and
// started over should a later byte change its encoding (checkAsRead). Otherwise it is read
// through once to learn it (EncodingDetector, and a heredoc's plan on the way; a regular file's
// bytes after its first read in slices at once, CheckSlicesAtOnce) and again to convert: a regular
// file from its start, anything else from a Spool filled on the first reading. The default mode
// passes bytes through and only looks for a UTF-16 mark at the start. Memory stays bounded either
// way, and reading stops at the first zero byte.
class PageReader {
  public:
    // A planner given with findEncoding reads the page's bytes in the same pass (as they are:
    // a UTF-16 page must be planned again from Next()).
    // With checkAsRead, a regular file that is no UTF-16 is not read first: its encoding is
    // checked in the pieces Next() gives, which start on a guess (see Restart). Until the
    // first Next() it can still be checked first instead (FindEncodingFirst).
    FileResult<> Open(const std::string& path, bool findEncoding, HeredocPlanner* planner = nullptr,
                      bool checkAsRead = false);

    bool ChecksAsRead() const { return checkAsRead_; }
    // Checking as read, a heredoc's page is written on a plan (a marker, and whether it ends in
    // LF) that the planner checks in the same reading: one of its lines that would end the
    // heredoc, or a last line without LF where that changes the script, wants a restart, and
    // Restart() then knows the plan of the whole page. Nothing otherwise.
    const HeredocPlan* PlanInUse() const { return plan_ ? &*plan_ : nullptr; }
    // Whether the script depends on the page's ending in LF (Perl's does, Php's does not).
    void PlanEndsMatter(bool matter) { planEndsMatter_ = matter; }
    // Reads the page through once to find its encoding, as findEncoding without checkAsRead.
    FileResult<> FindEncodingFirst();
    // After Next() failed: whether that was because the pieces given were converted in an
    // encoding that the page turned out not to be in. Restart() then starts the page over
    // in the encoding it leans to now.
    bool WantsRestart() const { return wantsRestart_; }
    FileResult<> Restart();

    // The page's encoding; without findEncoding, only UTF-16 is told apart (as UTF-8).
    TextEncoding Encoding() const { return encoding_; }

    const InputFile& Input() const { return input_; }

    // The next piece, valid until the next call; empty at the end.
    FileResult<std::string_view> Next();

    // Starts the page over from its first piece; only for a page opened with findEncoding,
    // which can be read again.
    FileResult<> Rewind();

    // Where a page opened with findEncoding lies as it is, to be mapped instead of read: the
    // file from its start, or the spool that kept a pipe. None for UTF-16, which only Next()
    // gives as text.
    struct Stored {
        int fd;
        off_t start;
        off_t size;  // as the encoding was found in; a file that has another has changed
    };
    FileResult<std::optional<Stored>> StoredBytes();

  private:
    FileResult<std::string_view> NextRaw();
    FileResult<std::size_t> ReadPiece(std::span<char> buffer);
    FileResult<std::size_t> ReadChecked(std::span<char> buffer);
    FileResult<> ReadOnce(HeredocPlanner* planner);
    FileResult<std::size_t> ReadAndCheck(std::span<char> buffer);
    FileResult<std::size_t> EndOfCheck();
    FileResult<> PlanTheRest();

    InputFile input_;
    std::unique_ptr<char[]> buffer_;
    std::optional<Spool> spool_;  // for an input that cannot be read twice
    off_t spoolAt_ = 0;
    off_t size_ = 0;                    // read to find the encoding
    bool checked_ = false;              // a file read again, to be read as it was checked
    off_t reread_ = 0;                  // of it, since the start
    std::optional<std::size_t> first_;  // the default mode's first read, still in the buffer
    TextEncoding encoding_;
    std::optional<Utf16Transcoder> utf16_;
    std::size_t markLeft_ = 0;  // bytes of the UTF-16 mark still to drop
    std::string utf8_;
    std::size_t given_ = 0;  // bytes NextRaw gave since the start
    std::unique_ptr<ReadAhead> ahead_;

    // Checking as read: the bytes of this reading go through the detector as they come (on
    // the read-ahead thread, once it runs).
    bool checkAsRead_ = false;
    std::optional<EncodingDetector> detector_;
    bool guessed_ = false;  // encoding_ holds the guess the pieces given are converted in
    bool wantsRestart_ = false;
    TextEncoding restartIn_;
    off_t sizeAtOpen_ = 0;
    off_t readSoFar_ = 0;
    // A heredoc's, checked as read: the planner, fed from each reading's start.
    HeredocPlanner* planner_ = nullptr;
    HeredocPlanner freshPlanner_{""};
    std::optional<HeredocPlan> plan_;
    bool planMissed_ = false;  // a line ended the marker in use before the page did
    bool planEndsMatter_ = true;
};

}  // namespace tarnwick

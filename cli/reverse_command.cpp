#include "cli/reverse_command.h"

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/line_splitter.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/encoding_detector.h"
#include "fileio/file_messages.h"
#include "fileio/text_encoding.h"
#include "fileio/utf16_transcoder.h"

namespace tarnwick {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// The script's bytes from the start, in pieces; a stream is read once and held.
class ScriptBytes {
  public:
    explicit ScriptBytes(std::string path) : path_(std::move(path)) {
        struct stat status {};
        rereadable_ =
            path_ != "-" && ::stat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode);
    }

    // Calls onPiece for each piece, in order; false with Error() set when reading fails.
    bool ForEachPiece(const std::function<void(std::string_view)>& onPiece) {
        if (!rereadable_ && read_) {
            onPiece(held_);
            return true;
        }
        InputFile input;
        if (const FileResult<> opened = input.Open(path_); !opened) {
            error_ = opened.error().message;
            return false;
        }
        name_ = input.Name();
        identity_ = input.Identity();
        const std::unique_ptr<char[]> chunk(new char[kReadBytes]);
        for (;;) {
            const FileResult<std::size_t> got = input.Read({chunk.get(), kReadBytes});
            if (!got) {
                error_ = got.error().message;
                return false;
            }
            if (*got == 0) {
                break;
            }
            const std::string_view piece(chunk.get(), *got);
            if (rereadable_) {
                onPiece(piece);
            } else {
                held_.append(piece);
            }
        }
        read_ = true;
        if (!rereadable_) {
            onPiece(held_);
        }
        return true;
    }

    const QString& Name() const { return name_; }
    const std::optional<FileIdentity>& Identity() const { return identity_; }
    const QString& Error() const { return error_; }

  private:
    std::string path_;
    bool rereadable_ = false;
    bool read_ = false;
    std::string held_;
    QString name_;
    std::optional<FileIdentity> identity_;
    QString error_;
};

// One pass of the reverse over the script's text: UTF-16 made UTF-8, a byte-order mark dropped.
// onText takes what has been written so far, and whether that is all, and may empty it.
class ReversePass {
  public:
    ReversePass(const ScriptForm* form, TextEncoding found)
        : found_(found),
          charset_(ScriptCharset(found)),
          reverser_(form, LineEncodingOf(charset_),
                    charset_ == Charset::Gb18030 ? AppendGb18030Character : nullptr) {
        if (const std::optional<std::endian> order = Utf16ByteOrder(found.charset)) {
            utf16_.emplace(*order);
        }
    }

    bool Run(ScriptBytes& script, const std::function<void(std::string&, bool)>& onText) {
        bool first = true;
        std::string utf8;
        const bool read = script.ForEachPiece([&](std::string_view piece) {
            if (first) {
                piece.remove_prefix(utf16_                 ? 2
                                    : found_.byteOrderMark ? kUtf8ByteOrderMark.size()
                                                           : 0);
                first = false;
            }
            if (utf16_) {
                utf8.clear();
                utf16_->Feed(piece, &utf8);
                piece = utf8;
            }
            splitter_.Feed(piece, [&](std::string_view line) { Line(line); });
            onText(text_, false);
        });
        splitter_.Finish([&](std::string_view line) { Line(line); });
        refused_ = refused_ || !reverser_.Finish();
        onText(text_, true);
        return read;
    }

    bool Refused() const { return refused_; }
    const ScriptForm* Form() const { return reverser_.Form(); }

    QString Refusal() const {
        const ReverseError& error = reverser_.Error();
        const QString excerpt = DecodeText(
            QByteArrayView(error.excerpt.data(), std::ssize(error.excerpt)), {charset_, false});
        return NotALiteralMessage(error.line, excerpt, error.cut);
    }

  private:
    void Line(std::string_view line) { refused_ = refused_ || !reverser_.Line(line, text_); }

    TextEncoding found_;
    Charset charset_;
    ScriptReverser reverser_;
    std::optional<Utf16Transcoder> utf16_;
    LineSplitter splitter_;
    std::string text_;
    bool refused_ = false;
};

}  // namespace

int RunReverse(const Options& options) {
    ScriptBytes script(options.input);

    // The encoding, found as Import finds it.
    EncodingDetector detector;
    bool decided = false;
    if (!script.ForEachPiece(
            [&](std::string_view piece) { decided = decided || !detector.Feed(piece); })) {
        return Report(script.Error());
    }
    const FileResult<TextEncoding> found = detector.Finish(script.Name());
    if (!found) {
        return Report(found.error().message);
    }

    // To standard output every line is read once first, so that nothing is written for a
    // script that cannot be reversed; a file is replaced only when all is written anyway.
    const ScriptForm* form = options.formChosen ? options.form : nullptr;
    if (!options.output) {
        ReversePass check(form, *found);
        if (!check.Run(script, [](std::string& text, bool) { text.clear(); })) {
            return Report(script.Error());
        }
        if (check.Refused()) {
            return Report(check.Refusal());
        }
        form = check.Form();
    }

    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output, script.Identity(), script.Name());
        !opened) {
        return Report(opened.error().message);
    }
    // The page in the script's encoding; a UTF-8 script's mark goes before a page that is not
    // empty, as Save writes it.
    bool mark = found->charset == Charset::Utf8 && found->byteOrderMark;
    FileResult<> written;
    ReversePass write(form, *found);
    const bool read = write.Run(script, [&](std::string& text, bool last) {
        if (text.size() < kFlushBytes && !last) {
            return;
        }
        if (!text.empty() && written) {
            if (mark) {
                written = output.Write(kUtf8ByteOrderMark);
                mark = false;
            }
            if (written) {
                written = output.Write(text);
            }
        }
        text.clear();
    });
    if (!read) {
        return Report(script.Error());
    }
    if (write.Refused()) {  // with -o, or when the file changed between the passes
        return Report(write.Refusal());
    }
    if (written) {
        written = output.Finish();
    }
    return written ? 0 : Report(written.error().message);
}

}  // namespace tarnwick

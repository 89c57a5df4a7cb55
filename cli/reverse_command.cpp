#include "cli/reverse_command.h"

#include <QStringDecoder>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/input_file.h"
#include "cli/output_sink.h"
#include "cli/report.h"
#include "conversion/line_splitter.h"
#include "conversion/script_reverse.h"
#include "fileio/character_writer.h"
#include "fileio/file_messages.h"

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

    // Calls onPiece for each piece, in order; false with error set when reading fails.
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
    const QString& Error() const { return error_; }

  private:
    std::string path_;
    bool rereadable_ = false;
    bool read_ = false;
    std::string held_;
    QString name_;
    QString error_;
};

// One way of reading the script: its encoding, and the reverse in it.
struct Reading {
    Reading(const ScriptForm* form, LineEncoding encoding, CharacterWriter writer,
            const char* decoderName)
        : encoding(encoding), reverser(form, encoding, writer), decoder(decoderName) {}

    void Feed(std::string_view piece, std::string& out) {
        if (!decoder.hasError()) {
            const QString ignored = decoder.decode(QByteArrayView(piece.data(), std::ssize(piece)));
        }
        splitter.Feed(
            piece, [&](std::string_view line) { refused = refused || !reverser.Line(line, out); });
    }

    void Finish(std::string& out) {
        // A character cut off at the end is an error only once something follows it.
        const QString ignored = decoder.decode(QByteArrayView("\n"));
        splitter.Finish(
            [&](std::string_view line) { refused = refused || !reverser.Line(line, out); });
        refused = refused || !reverser.Finish();
    }

    bool Valid() const { return !decoder.hasError(); }

    QString Refusal() const {
        const ReverseError& error = reverser.Error();
        QStringDecoder excerpt(encoding == LineEncoding::Utf8 ? "UTF-8" : "GB18030");
        const QString text =
            excerpt.decode(QByteArrayView(error.excerpt.data(), std::ssize(error.excerpt)));
        return NotALiteralMessage(error.line, text, error.cut);
    }

    LineEncoding encoding;
    ScriptReverser reverser;
    LineSplitter splitter;
    QStringDecoder decoder;
    bool refused = false;
};

}  // namespace

int RunReverse(const Options& options) {
    const ScriptForm* form = options.formChosen ? options.form : nullptr;
    ScriptBytes script(options.input);

    // First pass: UTF-8 when the bytes are valid UTF-8 (a byte-order mark dropped), else
    // GB18030, as Import decides; each line read in both, the text thrown away.
    Reading utf8(form, LineEncoding::Utf8, AppendUtf8, "UTF-8");
    Reading gb18030(form, LineEncoding::Gb18030, AppendGb18030Character, "GB18030");
    bool first = true;
    bool byteOrderMark = false;
    bool zeroByte = false;
    std::string scratch;
    const bool read = script.ForEachPiece([&](std::string_view piece) {
        if (zeroByte || std::memchr(piece.data(), 0, piece.size()) != nullptr) {
            zeroByte = true;
            return;
        }
        gb18030.Feed(piece, scratch);
        if (first && piece.starts_with(kUtf8ByteOrderMark)) {
            byteOrderMark = true;
            piece.remove_prefix(kUtf8ByteOrderMark.size());
        }
        first = false;
        utf8.Feed(piece, scratch);
        scratch.clear();
    });
    if (!read) {
        return Report(script.Error());
    }
    if (zeroByte) {
        return Report(NotTextFileMessage(script.Name()));
    }
    utf8.Finish(scratch);
    gb18030.Finish(scratch);
    Reading* chosen = utf8.Valid() ? &utf8 : gb18030.Valid() ? &gb18030 : nullptr;
    if (chosen == nullptr) {
        return Report(UnknownEncodingMessage(script.Name()));
    }
    if (chosen->refused) {
        return Report(chosen->Refusal());
    }
    byteOrderMark = byteOrderMark && chosen == &utf8;

    // Second pass: the text, in pieces, in the script's encoding.
    OutputSink output;
    if (const FileResult<> opened = output.Open(options.output); !opened) {
        return Report(opened.error().message);
    }
    Reading again(chosen->reverser.Form(), chosen->encoding,
                  chosen == &utf8 ? AppendUtf8 : AppendGb18030Character,
                  chosen == &utf8 ? "UTF-8" : "GB18030");
    std::string text;
    FileResult<> written;
    bool anything = false;
    auto flush = [&] {
        if (!text.empty() && written) {
            // The mark goes before a text that is not empty, as Save writes it.
            if (!anything && byteOrderMark) {
                written = output.Write(kUtf8ByteOrderMark);
            }
            anything = true;
            if (written) {
                written = output.Write(text);
            }
        }
        text.clear();
    };
    first = true;
    const bool reread = script.ForEachPiece([&](std::string_view piece) {
        if (first && byteOrderMark) {
            piece.remove_prefix(kUtf8ByteOrderMark.size());
        }
        first = false;
        again.Feed(piece, text);
        if (text.size() >= kFlushBytes) {
            flush();
        }
    });
    if (!reread) {
        return Report(script.Error());
    }
    again.Finish(text);
    if (again.refused) {  // the file changed between the passes
        return Report(again.Refusal());
    }
    flush();
    if (written) {
        written = output.Finish();
    }
    return written ? 0 : Report(written.error().message);
}

}  // namespace tarnwick

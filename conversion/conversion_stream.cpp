#include "conversion/conversion_stream.h"

namespace tarnwick {

ConversionStream::ConversionStream(const ScriptForm& form, std::string_view lineEnd, Escaping mode,
                                   LineEncoding encoding, scan::Level level)
    : writer_(form, lineEnd, mode, encoding) {
    if (writer_.TakesLinesInParts() && ByteEscapeWriter::Takes(writer_.DialectInUse(), lineEnd)) {
        bytes_.emplace(writer_.DialectInUse(), lineEnd, level);
    }
}

void ConversionStream::Feed(std::string_view chunk, std::string& out) {
    if (!begun_) {
        writer_.Begin(out);
        begun_ = true;
    }
    if (bytes_) {
        bytes_->Feed(chunk, out);
        return;
    }
    // A line that lies whole in this piece is written from it without a copy.
    std::string_view whole;
    bool haveWhole = false;
    splitter_.FeedParts(
        chunk,
        [&](std::string_view part) {
            if (lineOpen_) {
                ContinueLine(part, out);
            } else {
                whole = part;
                haveWhole = true;
            }
        },
        [&] {
            if (lineOpen_) {
                EndLine(out);
            } else {
                writer_.Statement(haveWhole ? whole : std::string_view(), out);
                haveWhole = false;
            }
        });
    if (haveWhole) {  // the piece ends inside this line
        StartLine(whole, out);
    }
}

void ConversionStream::Finish(std::string& out) {
    if (!begun_) {
        writer_.Begin(out);
    }
    if (bytes_) {
        bytes_->Finish(out);
    }
    splitter_.FinishParts([&] { EndLine(out); });
    writer_.End(out);
    begun_ = false;
}

void ConversionStream::StartLine(std::string_view part, std::string& out) {
    lineOpen_ = true;
    pending_.clear();
    if (writer_.TakesLinesInParts()) {
        writer_.StatementStart(out);
        writer_.StatementPart(part, out);
        return;
    }
    if (writer_.DialectInUse().chunkBytes == 0) {
        writer_.StatementStart(out);
    }
    ContinueLine(part, out);
}

void ConversionStream::ContinueLine(std::string_view part, std::string& out) {
    if (writer_.TakesLinesInParts()) {
        writer_.StatementPart(part, out);
        return;
    }
    pending_.append(part);
    WriteSafePart(out);
}

// Writes what is known for certain: escapes and characters that start far enough from the end
// of pending_ that no later byte can change them, and for a chunked dialect only whole pieces.
void ConversionStream::WriteSafePart(std::string& out) {
    const Dialect& dialect = writer_.DialectInUse();
    const std::size_t lookahead = writer_.Lookahead();
    std::size_t at = 0;
    if (dialect.chunkBytes != 0) {
        while (pending_.size() - at > dialect.chunkBytes + lookahead) {
            out.append(dialect.chunkHead);
            at = writer_.AppendEscaped(pending_, at, dialect.chunkBytes, out);
            out.append(dialect.chunkTail);
        }
    } else if (pending_.size() > lookahead) {
        at = writer_.AppendEscaped(pending_, 0, pending_.size() - lookahead, out);
    }
    pending_.erase(0, at);
}

void ConversionStream::EndLine(std::string& out) {
    lineOpen_ = false;
    if (writer_.TakesLinesInParts()) {
        writer_.StatementEnd(out);
    } else if (writer_.DialectInUse().chunkBytes != 0) {
        writer_.Statement(pending_, out);
    } else {
        writer_.AppendEscaped(pending_, 0, std::string_view::npos, out);
        writer_.StatementEnd(out);
    }
    pending_.clear();
}

}  // namespace tarnwick

#include "conversion/conversion_stream.h"

#include <algorithm>

namespace tarnwick {

LineEndsFound AfterLineEnds(std::string_view text, std::size_t count) {
    LineEndsFound found;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* at = begin;
    while (found.count < count) {
        const char* const lineBreak = FindLineBreak(at, end);
        if (lineBreak == end) {
            break;
        }
        at = lineBreak + 1;
        if (*lineBreak == '\r' && at != end && *at == '\n') {
            ++at;
        }
        ++found.count;
    }
    found.end = found.count == count ? static_cast<std::size_t>(at - begin) : text.size();
    return found;
}

ConversionStream::ConversionStream(const ScriptStyle& style, std::string_view lineEnd,
                                   Escaping mode, LineEncoding encoding, scan::Level level,
                                   const HeredocPlan* plan)
    : writer_(style.DialectFor(mode), lineEnd, EncodingFor(mode, encoding), plan), level_(level) {
    // Where a later byte of a character may be ASCII (GB18030), the byte writer finds where
    // characters start.
    const bool gb18030 = !writer_.MatchesBytes();
    if (HeredocBodyWriter::Takes(writer_.DialectInUse())) {
        body_.emplace(writer_.DialectInUse(), level);
    } else if (ByteEscapeWriter::Takes(writer_.DialectInUse(), writer_.Escapes(),
                                       writer_.StatementLineEnd(), gb18030)) {
        bytes_.emplace(writer_.DialectInUse(), writer_.Escapes(), writer_.StatementLineEnd(), level,
                       gb18030);
    }
}

void ConversionStream::Feed(std::string_view chunk, std::string& out) {
    if (!begun_) {
        writer_.Begin(out);
        begun_ = true;
    }
    if (body_) {
        body_->Feed(chunk, out);
    } else if (!bytes_) {
        FeedLines(chunk, out);
    } else if (writer_.DialectInUse().chunkBytes == 0) {
        bytes_->Feed(chunk, out);
    } else {
        FeedCutting(chunk, out);
    }
}

// A dialect that cuts long lines must know a line's length before its first statement: runs of
// whole lines within the limit go to the byte writer, any other line to the line writer. Where
// statements come in groups, a run also ends where its group is full.
void ConversionStream::FeedCutting(std::string_view chunk, std::string& out) {
    while (!chunk.empty()) {
        if (bytes_->Holding()) {
            // Only a CR at the end of the last run, whose LF may start this piece: its
            // statement ends before anything else is written.
            const std::size_t lf = chunk.front() == '\n' ? 1 : 0;
            bytes_->Feed(chunk.substr(0, lf), out);
            bytes_->Finish(out);
            chunk.remove_prefix(lf);
            continue;
        }
        std::size_t fast = linesBusy_ ? 0 : WholeShortLines(chunk);
        if (fast != 0) {
            const LineEndsFound run = AfterLineEnds(chunk.substr(0, fast), writer_.GroupRoom(out));
            writer_.BeforeStatements(run.count, out);
            bytes_->Feed(chunk.substr(0, run.end), out);
            chunk.remove_prefix(run.end);
            continue;
        }
        // The byte writer ended on a break, so this only forgets a CR it saw last: what
        // follows here is no LF of that CR.
        bytes_->Finish(out);
        const char* const begin = chunk.data();
        const char* const end = begin + chunk.size();
        const char* const lineBreak = FindLineBreak(begin, end);
        std::size_t line = chunk.size();
        if (lineBreak != end) {
            line = static_cast<std::size_t>(lineBreak - begin) + 1;
            if (*lineBreak == '\r' && line < chunk.size() && chunk[line] == '\n') {
                ++line;
            }
        }
        FeedLines(chunk.substr(0, line), out);
        linesBusy_ = chunk[line - 1] != '\n';
        chunk.remove_prefix(line);
    }
}

// How many bytes at the start of the chunk are whole lines, each within the dialect's limit,
// with their breaks. Any window one byte longer than the limit holds the break of a line that
// starts in it and keeps within it, so looking for the last break per window is enough.
std::size_t ConversionStream::WholeShortLines(std::string_view chunk) const {
    const std::size_t limit = writer_.DialectInUse().chunkBytes;
    const char* const begin = chunk.data();
    std::size_t whole = 0;
    while (whole < chunk.size()) {
        const char* const end = begin + std::min(chunk.size(), whole + limit + 1);
        const char* const last = FindLastLineBreak(begin + whole, end, level_);
        if (last == end) {
            break;
        }
        whole = static_cast<std::size_t>(last - begin) + 1;
        if (*last == '\r' && whole < chunk.size() && chunk[whole] == '\n') {
            ++whole;
        }
    }
    return whole;
}

void ConversionStream::FeedLines(std::string_view chunk, std::string& out) {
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
        [&](Terminator terminator) {
            if (lineOpen_) {
                EndLine(terminator, out);
            } else {
                writer_.Statement(haveWhole ? whole : std::string_view(), terminator, out);
                haveWhole = false;
            }
        });
    if (haveWhole) {  // the piece ends inside this line, or on a CR that may be a CR LF
        StartLine(whole, out);
    }
}

void ConversionStream::Finish(std::string& out) {
    if (!begun_) {
        writer_.Begin(out);
    }
    if (body_) {
        body_->Finish(out);
    }
    if (bytes_) {
        bytes_->Finish(out);
    }
    splitter_.FinishParts([&](Terminator terminator) {
        if (lineOpen_) {
            EndLine(terminator, out);
        } else {
            writer_.Statement({}, terminator, out);
        }
    });
    writer_.End(out);
    begun_ = false;
    linesBusy_ = false;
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
    if (writer_.DialectInUse().chunkBytes != 0) {
        WriteChunksFrom(part, out);
        return;
    }
    pending_.append(part);
    WriteSafePart(out);
}

// As WriteSafePart for a chunked dialect, without gathering the part into pending_ first: only
// a chunk that starts in what is pending needs the part's first bytes beside it.
void ConversionStream::WriteChunksFrom(std::string_view part, std::string& out) {
    const std::size_t chunk = writer_.DialectInUse().chunkBytes;
    const std::size_t keep = chunk + writer_.Lookahead();
    const std::size_t had = pending_.size();
    pending_.append(part.substr(0, keep + 1));
    std::size_t at = 0;
    while (at < had && pending_.size() - at > keep) {
        writer_.WriteChunk(pending_, at, chunk, out);
    }
    if (at < had) {
        pending_.erase(0, at);  // the part is all in pending_ now
        return;
    }
    std::size_t inPart = at - had;
    while (part.size() - inPart > keep) {
        writer_.WriteChunk(part, inPart, chunk, out);
    }
    pending_.assign(part.substr(inPart));
}

// Writes what is known for certain: escapes and characters that start far enough from the end
// of pending_ that no later byte can change them, and for a chunked dialect only whole pieces.
void ConversionStream::WriteSafePart(std::string& out) {
    const Dialect& dialect = writer_.DialectInUse();
    const std::size_t lookahead = writer_.Lookahead();
    std::size_t at = 0;
    if (dialect.chunkBytes != 0) {
        while (pending_.size() - at > dialect.chunkBytes + lookahead) {
            writer_.WriteChunk(pending_, at, dialect.chunkBytes, out);
        }
    } else if (pending_.size() > lookahead) {
        at = writer_.AppendEscaped(pending_, 0, pending_.size() - lookahead, out);
    }
    pending_.erase(0, at);
}

void ConversionStream::EndLine(Terminator terminator, std::string& out) {
    lineOpen_ = false;
    if (writer_.TakesLinesInParts()) {
        writer_.StatementEnd(terminator, out);
    } else if (writer_.DialectInUse().chunkBytes != 0) {
        writer_.Statement(pending_, terminator, out);
    } else {
        writer_.AppendEscaped(pending_, 0, std::string_view::npos, out);
        writer_.StatementEnd(terminator, out);
    }
    pending_.clear();
}

}  // namespace tarnwick

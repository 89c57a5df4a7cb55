/*
 * Rewrites the line ends of a heredoc's body as its text streams through, copying the runs between
 * them untouched. The constructor works out from the tails which line-end bytes need a search.
 * Feed takes pieces split anywhere and holds back a CR that ends one, so Finish must follow the
 * last piece to write what is still owed.
 */
#include "conversion/heredoc_body_writer.h"

namespace tarnwick {

bool HeredocBodyWriter::Takes(const Dialect& dialect) {
    return dialect.ownLineEnds && dialect.head.empty() && dialect.escapes.empty() &&
           dialect.chunkBytes == 0 && dialect.groupStatements == 0;
}

HeredocBodyWriter::HeredocBodyWriter(const Dialect& dialect, scan::Level level)
    : tails_(dialect.tails), level_(level) {
    const bool lfChanges = tails_.lf != "\n";
    // The LF of a CR LF is taken with its CR, so a changed LF needs CRs looked at too.
    if (lfChanges || tails_.cr != "\r" || tails_.crLf != "\r\n") {
        wanted_.Add('\r');
    }
    if (lfChanges) {
        wanted_.Add('\n');
    }
}

void HeredocBodyWriter::Feed(std::string_view text, std::string& out) {
    if (text.empty()) {
        return;
    }
    const char* at = text.data();
    const char* const end = at + text.size();
    if (afterCr_) {
        afterCr_ = false;
        // The held CR has not been written yet. With a crLf tail of CR CR LF, the pieces "a\r" and
        // "\nb" give "a", then the whole tail, then "b".
        const bool crLf = *at == '\n';
        out.append(crLf ? tails_.crLf : tails_.cr);
        at += crLf ? 1 : 0;
    }
    if (wanted_.count == 0) {
        out.append(std::string_view(at, end));
    } else {
        const char* done = at;
        while ((at = scan::Find(at, end, wanted_, level_)) != end) {
            out.append(std::string_view(done, at));
            if (*at == '\n') {
                out.append(tails_.lf);
                ++at;
            } else if (at + 1 == end) {
                afterCr_ = true;  // the next piece tells CR from CR LF
                ++at;
            } else if (at[1] == '\n') {
                out.append(tails_.crLf);
                at += 2;
            } else {
                out.append(tails_.cr);
                ++at;
            }
            done = at;
        }
        out.append(std::string_view(done, end));
    }
    // A held CR does not count as an open line, so Finish writes the cr tail or the none tail, not
    // both.
    lineOpen_ = text.back() != '\n' && text.back() != '\r';
}

void HeredocBodyWriter::Finish(std::string& out) {
    if (afterCr_) {
        out.append(tails_.cr);
    } else if (lineOpen_) {
        out.append(tails_.none);
    }
    afterCr_ = false;
    lineOpen_ = false;
}

}  // namespace tarnwick

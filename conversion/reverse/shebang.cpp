#include "conversion/reverse/reverser.h"

// A "#!" first line: skipped, or the interpreter and the switches it names.

namespace tarnwick::reverse {

void Reverser::Shebang() {
    const std::size_t end = LineEndFrom(at_);
    if (rules_.shebang == Shebang::Switches) {
        const std::string_view line = text_.substr(at_, end - at_);
        std::size_t at = line.find("perl");
        if (at == kNone && line.find("indir") == kNone) {
            Refuse(at_, RefusalKind::NotModelled);  // perl runs the program the line names
        }
        while (at != kNone && at < line.size()) {
            at = line.find_first_of(" \t", at);
            if (at == kNone) {
                break;
            }
            at = line.find_first_not_of(" \t", at);
            if (at == kNone || line[at] != '-' || ByteAt(at_ + at + 1) == '-') {
                break;  // "--" ends the switches
            }
            if (!IsAlpha(ByteAt(at_ + at + 1))) {
                Refuse(at_ + at, RefusalKind::NotModelled);  // -0 sets the record separator
            }
            for (std::size_t i = at + 1; i < line.size() && IsAlpha(line[i]); ++i) {
                const char s = line[i];
                if (s == 'l' && !IsDigit(ByteAt(at_ + i + 1))) {
                    perlLineEnd_ = "\n";  // $\ after every print
                } else if (std::string_view("wWX").find(s) == kNone) {
                    // -n, -p, -i, -a read input or change the file, -T and -t must be given
                    // to perl too, -C and -0 change what print writes.
                    Refuse(at_ + at, RefusalKind::NotModelled);
                }
            }
        }
        return;  // the rest of the line is a comment
    }
    if (rules_.shebang == Shebang::SkippedWithBreak) {
        // Php's line ends only at LF: a lone CR leaves the rest of the file in it.
        const std::size_t lf = text_.find('\n', at_);
        at_ = lf == kNone ? text_.size() : lf + 1;
        return;
    }
    at_ = end;
}

}  // namespace tarnwick::reverse

#include "fileio/line_breaks.h"

#include <string_view>

#include "conversion/line_splitter.h"

namespace tarnwick {

QByteArray NormaliseLineBreaks(QByteArrayView bytes) {
    QByteArray text;
    text.reserve(bytes.size());
    ForEachLine(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())),
                [&text](std::string_view line) {
                    text.append(line.data(), static_cast<qsizetype>(line.size()));
                    text.append('\n');
                });
    // The splitter gives no empty line after a final break; text without one must not gain it.
    if (!bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r') {
        text.chop(1);
    }
    return text;
}

}  // namespace tarnwick

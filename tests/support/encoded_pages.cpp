#include "support/encoded_pages.h"

#include <string_view>

namespace tarnwick {
namespace {

std::string Utf16(std::u16string_view text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xff);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Every byte but zero, sixteen to a line; CR and LF only ever as the line break.
std::string AllSingleBytes() {
    std::string page;
    for (int byte = 1; byte < 256; ++byte) {
        if (byte != '\n' && byte != '\r') {
            page += static_cast<char>(byte);
        }
        if (byte % 16 == 15) {
            page += '\n';
        }
    }
    return page + "\n";
}

}  // namespace

std::vector<EncodedPage> PagesInEveryEncoding() {
    const std::string text =
        "<p class=\"x\">say \"hi\" $y @x \\n \\\\</p>\n\xe4\xb8\xad\xe6\x96\x87"
        " \xf0\x9f\x98\x80 caf\xc3\xa9\n\n";
    const std::u16string text16 =
        u"<p class=\"x\">say \"hi\" $y @x \\n \\\\</p>\n\u4e2d\u6587 \U0001F600 caf\u00e9\n\n";
    // 乗 is 0x81 0x5C and 丂 is 0x81 0x40: a trail byte that is a backslash or an at sign.
    const std::string gbk =
        "\x81\x5c\"a\" \x81\x5cn \x81\x40@x \x81\x40$y \x81\x5c\n"
        "\"\x81\x5c\" {$y} @{[ 1 ]} \xd6\xd0\xce\xc4\n";
    const std::string separators =
        "a\xe2\x80\xa8"
        "b\xe2\x80\xa9"
        "c \xc2\x85 d\xef\xb7\x90\n";
    return {
        {"utf8", text, text},
        {"utf8-bom", "\xef\xbb\xbf" + text, "\xef\xbb\xbf" + text},
        {"utf16le", Utf16(text16, false), text},
        {"utf16be", Utf16(text16, true), text},
        {"gbk", gbk, gbk},
        {"windows-1252", AllSingleBytes(), AllSingleBytes()},
        {"separators", separators, separators},
    };
}

}  // namespace tarnwick

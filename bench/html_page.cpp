/*
 * Builds a synthetic page by cycling through eight fixed lines, each closed with CRLF, until the
 * asked size is reached; its two arguments alone decide the bytes, so repeated runs measure the
 * same input.
 */
#include "bench/html_page.h"

#include <array>
#include <string_view>

namespace tarnwick {

std::string HtmlLikePage(std::size_t bytes, bool gb18030) {
    static constexpr std::array<std::string_view, 8> kUtf8Lines{
        "<div class=\"item\" id=\"row\">",
        "    <a href=\"/list.html?page=2&amp;sort=name\" title=\"下一页\">下一页 &raquo;</a>",
        "    <p style=\"color: #333; margin: 0 4px\">这是一段用于测试的中文文字, with some English "
        "text.</p>",
        "",
        "    <img src=\"images/logo.gif\" width=\"120\" height=\"60\" alt=\"\">",
        "    <script>var s = 'single' + \"double\" + \"\\\"escaped\\\"\";</script>",
        "\t<td align=\"center\" valign=\"top\"><font face=\"宋体\" size=\"2\">表格</font></td>",
        "</div>",
    };
    // The same lines, 下一页, 这是一段用于测试的中文文字, 宋体 and 表格 in their GB18030 bytes.
    static constexpr std::array<std::string_view, 8> kGb18030Lines{
        "<div class=\"item\" id=\"row\">",
        "    <a href=\"/list.html?page=2&amp;sort=name\" title=\"\xcf\xc2\xd2\xbb\xd2\xb3\">"
        "\xcf\xc2\xd2\xbb\xd2\xb3 &raquo;</a>",
        "    <p style=\"color: #333; margin: 0 4px\">\xd5\xe2\xca\xc7\xd2\xbb\xb6\xce\xd3\xc3"
        "\xd3\xda\xb2\xe2\xca\xd4\xb5\xc4\xd6\xd0\xce\xc4\xce\xc4\xd7\xd6, with some English "
        "text.</p>",
        "",
        "    <img src=\"images/logo.gif\" width=\"120\" height=\"60\" alt=\"\">",
        "    <script>var s = 'single' + \"double\" + \"\\\"escaped\\\"\";</script>",
        "\t<td align=\"center\" valign=\"top\"><font face=\"\xcb\xce\xcc\xe5\" size=\"2\">"
        "\xb1\xed\xb8\xf1</font></td>",
        "</div>",
    };
    const auto& lines = gb18030 ? kGb18030Lines : kUtf8Lines;
    std::string page;
    // The last line overshoots by less than its own length and CRLF, well under 256 bytes, so the
    // buffer is not moved while it fills.
    page.reserve(bytes + 256);
    // Size is tested between lines, so the page ends on a whole line: 29 gives the first line
    // alone (27 bytes and CRLF), 30 adds all of the second, and 0 gives an empty page.
    for (std::size_t i = 0; page.size() < bytes; ++i) {
        page.append(lines[i % lines.size()]).append("\r\n");
    }
    return page;
}

}  // namespace tarnwick

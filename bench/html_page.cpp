#include "bench/html_page.h"

#include <array>
#include <string_view>

namespace tarnwick {

std::string HtmlLikePage(std::size_t bytes) {
    static constexpr std::array<std::string_view, 8> kLines{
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
    std::string page;
    page.reserve(bytes + 256);
    for (std::size_t i = 0; page.size() < bytes; ++i) {
        page.append(kLines[i % kLines.size()]).append("\r\n");
    }
    return page;
}

}  // namespace tarnwick

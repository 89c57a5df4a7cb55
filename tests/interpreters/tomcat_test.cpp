#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/encoded_pages.h"
#include "support/runtimes.h"
#include "support/script_runs.h"
#include "support/tomcat_server.h"

// Jsp scripts from tarnwick-convert deployed in the real Tomcat 10 the test run started, and
// fetched over HTTP as a browser would: an exact script's response holds the page's own
// bytes, in the charset its header names; a default one prints what it always printed.
namespace tarnwick {
namespace {

struct Case {
    std::string name;
    std::string page;
    bool exact = true;
    std::string printed;
    std::string charset =
        {};  // as the response's Content-Type names it; empty: as the server likes
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

std::string Numbered(int count, std::string_view before, std::string_view after) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text.append(before).append(std::to_string(i)).append(after);
    }
    return text;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    const auto exact = [&](std::string name, std::string page, std::string charset,
                           std::string printed = {}) {
        if (printed.empty()) {
            printed = page;
        }
        cases.push_back({.name = std::move(name),
                         .page = std::move(page),
                         .printed = std::move(printed),
                         .charset = std::move(charset)});
    };
    for (const EncodedPage& page : PagesInEveryEncoding()) {
        const std::string_view name = page.name;
        exact(page.name, page.page,
              name == "gbk"            ? "GB18030"
              : name == "windows-1252" ? "ISO-8859-1"
                                       : "UTF-8",
              page.printed);
    }
    // 中文 and trail bytes that are a backslash or an at sign, in a page Java's 64 KB method
    // and 65,535-constant limits would refuse as one block.
    exact("gbk-20000-lines",
          Numbered(20000, "\xd6\xd0\xce\xc4 \x81\x5c\"a\" \x81\x40 %> <%= x %> ", "\n"), "GB18030");
    exact("utf8-chinese",
          "<p>\xe4\xbd\xa0\xe5\xa5\xbd\xef\xbc\x8c\"\xe4\xb8\x96\xe7\x95\x8c\"</p>\n"
          "<title>\xe4\xb8\xad\xe6\x96\x87\xe7\xbd\x91\xe9\xa1\xb5</title> \xf0\x9f\x98\x80\n",
          "UTF-8");
    exact("line-ends", "crlf \"q\"\r\nlone cr\rlf\n\r\n\rno final break \\", "UTF-8");
    exact("50000-lines", Numbered(50000, "<li>line ", " \"q\" %> \\u0022</li>\r\n"), "UTF-8");
    std::string oneLine(10 << 20, 'x');
    for (std::size_t i = 0; i < oneLine.size(); i += 997) {
        oneLine[i] = "\"\\%>"[i % 4];
    }
    exact("one-10-mb-line", oneLine, "UTF-8");
    // A default script has no directive: each line and LF, and the line break after the
    // closing "%>".
    cases.push_back({.name = "default-plain-page",
                     .page = "<p class=\"greeting\">Hello, \"world\"</p>\r\n<br>\n\nlast",
                     .exact = false,
                     .printed = "<p class=\"greeting\">Hello, \"world\"</p>\n<br>\n\nlast\n\r\n"});
    return cases;
}

class TomcatTest : public testing::TestWithParam<Case> {};

TEST_P(TomcatTest, TheDeployedScriptPrintsThePage) {
    const Case& c = GetParam();
    std::string why;
    const std::optional<TomcatServer> tomcat = TomcatServer::Running(why);
    if (!tomcat) {
        if (MissingProgramFails()) {
            FAIL() << why << " (CI needs every runtime)";
        }
        GTEST_SKIP() << why;
    }
    Workspace work;
    const std::string page = work.Write("page.html", c.page);
    const std::string scriptPath = (work.Dir() / "page.jsp").string();
    ASSERT_EQ(
        RunCommand(std::string(TARNWICK_CONVERT) + " --form jsp" + (c.exact ? " --exact" : "") +
                   " -o " + Quoted(scriptPath) + " " + Quoted(page))
            .exitCode,
        0);
    std::ifstream in(scriptPath, std::ios::binary);
    const std::string script{std::istreambuf_iterator<char>(in), {}};

    const HttpResponse response = tomcat->Serve(script);
    ASSERT_EQ(response.status, 200) << response.headers << "\n" << response.body.substr(0, 3000);
    if (!c.charset.empty()) {
        EXPECT_NE(response.headers.find("Content-Type: text/html;charset=" + c.charset),
                  std::string::npos)
            << response.headers;
    }
    EXPECT_TRUE(response.body == c.printed)
        << "printed " << response.body.size() << " bytes for " << c.printed.size() << ", from "
        << std::ranges::mismatch(response.body, c.printed).in1 - response.body.begin() << ": "
        << response.body.substr(0, 300);
}

INSTANTIATE_TEST_SUITE_P(Pages, TomcatTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace tarnwick

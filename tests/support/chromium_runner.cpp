#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/runtimes.h"

namespace tarnwick {

namespace {

// The page's charset is declared first, before anything the browser might read it by. After its
// script, the page reports once on the console, in hexadecimal, which the browser's log keeps
// as it is: "TARNWICK <page> written <bytes>" or "TARNWICK <page> error <message as UTF-8>".
std::string PageFile(const BrowserPage& page, std::size_t index) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"" + page.charset +
           "\">\n<script src=\"page_writes.js\"></script>\n</head><body>\n" + page.script +
           "\n<script>\n"
           "(() => {\n"
           "    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0'))"
           ".join('');\n"
           "    const result = tarnwickWritten('" +
           page.charset +
           "');\n"
           "    console.log('TARNWICK " +
           std::to_string(index) +
           "' + (result.error === undefined ? ' written ' + hex(result.bytes)\n"
           "        : ' error ' + hex(new TextEncoder().encode(result.error))));\n"
           "})();\n"
           "</script>\n</body></html>\n";
}

std::string Unhexed(std::string_view hex) {
    const auto nibble = [](char digit) { return digit <= '9' ? digit - '0' : digit - 'a' + 10; };
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1]));
    }
    return bytes;
}

// A file's URL, whatever characters its folder's name (TMPDIR) holds.
std::string FileUrl(const std::string& path) {
    std::string url = "file://";
    for (const char c : path) {
        if (std::isalnum(static_cast<unsigned char>(c)) || std::string_view("/._-~").contains(c)) {
            url += c;
        } else {
            constexpr std::string_view kDigits = "0123456789ABCDEF";
            url += {'%', kDigits[static_cast<unsigned char>(c) >> 4], kDigits[c & 0xf]};
        }
    }
    return url;
}

std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

std::optional<std::vector<RunResult>> RunInChromium(const std::vector<BrowserPage>& pages) {
    if (!HasProgram("chromium")) {
        return std::nullopt;
    }
    Workspace work;
    work.Write("page_writes.js", FileText(TARNWICK_SUPPORT_DIR "/page_writes.js"));
    // One top page holds every page in a frame of its own, so one browser start runs them all.
    std::string top = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string name = std::to_string(i) + ".html";
        work.Write(name, PageFile(pages[i], i));
        top += "<iframe src=\"" + name + "\"></iframe>\n";
    }
    const std::string topFile = work.Write("top.html", top + "</body></html>\n");
    // Headless, a profile of its own, no network; the sandbox starts neither as root nor in many
    // containers. The console goes to standard error; the page dumped once loaded (which is
    // once every frame is) is dropped.
    const RunResult run = RunCommand(
        "timeout 240 chromium --headless --no-sandbox --disable-gpu --no-first-run"
        " --user-data-dir=" +
        Quoted((work.Dir() / "profile").string()) +
        " --disable-background-networking --disable-component-update --disable-sync"
        " --no-proxy-server --host-resolver-rules='MAP * ~NOTFOUND'"
        " --enable-logging=stderr --v=0 --dump-dom " +
        Quoted(FileUrl(topFile)) + " 2>&1 >/dev/null");
    std::vector<RunResult> results(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        results[i].out = "Chromium did not report this page (exit status " +
                         std::to_string(run.exitCode) + "):\n" + run.out.substr(0, 4000);
    }
    constexpr std::string_view kMark = "\"TARNWICK ";
    for (std::size_t at = run.out.find(kMark); at != std::string::npos;
         at = run.out.find(kMark, at + 1)) {
        const std::size_t from = at + kMark.size();
        std::istringstream report(run.out.substr(from, run.out.find('"', from) - from));
        std::size_t index = 0;
        std::string kind;
        std::string hex;  // none for a page that wrote nothing
        if (report >> index >> kind && (report >> hex || report.eof()) && index < results.size()) {
            results[index].exitCode = kind == "written" ? 0 : 1;
            results[index].out = Unhexed(hex);
        }
    }
    return results;
}

}  // namespace tarnwick

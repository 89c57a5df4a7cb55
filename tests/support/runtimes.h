#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/script_runs.h"

// One runner per runtime, each running a script as its users would run it. Each gives nothing
// where its program is not installed; MissingProgram says why.
namespace tarnwick {

// Why a test cannot run a program here (it is not installed), or nothing when it can.
std::optional<std::string> MissingProgram(std::string_view program);

// Under CI (CI=true) a missing program fails a test instead of skipping it: a broken install
// must not pass.
bool MissingProgramFails();

std::optional<RunResult> RunPhp(std::string_view script);
std::optional<RunResult> RunPerl(std::string_view script);

// A JavaScript script (its script element's lines included) in node, the file read in charset
// ("UTF-8" or "GB18030"); out holds what document.write and writeln wrote, in that charset's
// bytes.
std::optional<RunResult> RunNode(std::string_view script, std::string_view charset);

struct BrowserPage {
    std::string script;   // as it stands in the page: its script element and all
    std::string charset;  // the page's declared charset, e.g. "UTF-8", "GB18030", "windows-1252"
};

// The scripts in headless Chromium, each standing in a page file of its own charset, all pages
// in one browser run: for each, what document.write and writeln wrote, in the page charset's
// bytes (exitCode 0), or why that cannot be told (exitCode 1 and the reason in out).
std::optional<std::vector<RunResult>> RunInChromium(const std::vector<BrowserPage>& pages);

// A Jsp page as a container runs it, in its charset ("UTF-8", "GB18030", "windows-1252"): what
// it prints. Every Jsp test goes through here, so the container is chosen in one place.
std::optional<RunResult> RunJsp(std::string_view page, std::string_view charset);

}  // namespace tarnwick

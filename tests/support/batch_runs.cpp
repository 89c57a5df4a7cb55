#include "support/batch_runs.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/tomcat_server.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `command N.script > N.out` in the folder for each script, from one shell.
std::optional<std::vector<RunResult>> RunInShell(const char* program, const char* command,
                                                 std::span<const std::string> scripts) {
    if (!HasProgram(program)) {
        return std::nullopt;
    }
    Workspace work;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        work.Write(std::to_string(i) + ".script", scripts[i]);
    }
    // Four at a time: a Php start costs more than the script.
    if (!scripts.empty()) {
        RunCommand("cd " + Quoted(work.Dir().string()) + " && seq 0 " +
                   std::to_string(scripts.size() - 1) + " | xargs -P 4 -I{} sh -c '" + command +
                   " {}.script >{}.out 2>/dev/null </dev/null; echo $? >{}.status'");
    }
    std::vector<RunResult> results;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const std::optional<std::string> out = ReadFile(work.Dir() / (std::to_string(i) + ".out"));
        const std::optional<std::string> status =
            ReadFile(work.Dir() / (std::to_string(i) + ".status"));
        RunResult result;
        if (out && status && !status->empty()) {
            result.exitCode = std::stoi(*status);
            result.out = *out;
        }
        results.push_back(std::move(result));
    }
    return results;
}

}  // namespace

std::optional<std::vector<RunResult>> RunPhpEach(std::span<const std::string> scripts) {
    return RunInShell("php", "php -n", scripts);
}

std::optional<std::vector<RunResult>> RunPerlEach(std::span<const std::string> scripts) {
    return RunInShell("perl", "perl", scripts);
}

std::optional<std::vector<RunResult>> RunNodeEach(std::span<const std::string> scripts) {
    if (!HasProgram("node")) {
        return std::nullopt;
    }
    Workspace work;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        work.Write(std::to_string(i) + ".js", scripts[i]);
    }
    RunCommand("node " + Quoted(TARNWICK_SUPPORT_DIR "/run_each_in_node.js") + " " +
               Quoted(work.Dir().string()) + " " + std::to_string(scripts.size()) + " 2>/dev/null");
    std::vector<RunResult> results;
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        const fs::path stem = work.Dir() / std::to_string(i);
        if (std::optional<std::string> out = ReadFile(stem.string() + ".out")) {
            results.push_back({0, std::move(*out)});
        } else {
            results.push_back(
                {1, ReadFile(stem.string() + ".error").value_or("node gave nothing")});
        }
    }
    return results;
}

std::optional<std::vector<RunResult>> RunJspEach(std::span<const std::string> scripts,
                                                 std::string& why) {
    const std::optional<TomcatServer> tomcat = TomcatServer::Running(why);
    if (!tomcat) {
        return std::nullopt;
    }
    std::vector<RunResult> results(scripts.size());
    std::atomic<std::size_t> next = 0;
    // Jasper compiles each page on its first request; a few at a time keep the cores busy
    // without starving the other tests of the run.
    std::vector<std::jthread> fetchers;
    for (int n = 0; n < 4; ++n) {
        fetchers.emplace_back([&] {
            for (std::size_t i; (i = next++) < scripts.size();) {
                const HttpResponse response = tomcat->Serve(scripts[i]);
                results[i] = response.status == 200
                                 ? RunResult{.exitCode = 0, .out = response.body}
                                 : RunResult{.exitCode = response.status == 0 ? 1 : response.status,
                                             .out = response.body.substr(0, 3000)};
            }
        });
    }
    fetchers.clear();
    return results;
}

}  // namespace tarnwick

#include "support/script_runs.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>

#include "support/runtimes.h"

namespace tarnwick {

namespace fs = std::filesystem;

// The name goes into the shell command unquoted, so pass plain program names only.
bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::optional<std::string> MissingProgram(std::string_view program) {
    if (HasProgram(std::string(program))) {
        return std::nullopt;
    }
    return std::string(program) + " is not installed on this machine";
}

bool MissingProgramFails() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

Workspace::Workspace() {
    std::string pattern = (fs::temp_directory_path() / "tarnwick-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, which then holds the real
    // path.
    dir_ = mkdtemp(pattern.data()) ? pattern : "";
}

Workspace::~Workspace() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir_, ignored);
}

std::string Workspace::Write(const std::string& name, std::string_view content) const {
    const fs::path path = dir_ / name;
    // Lets a name contain folders, as the JspWriter source's does.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(content.data(), std::ssize(content));
    return path.string();
}

RunResult RunCommand(const std::string& command) {
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[65536];
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) {
        result.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    // Stays -1 when the shell did not exit normally, the same value as when popen fails.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Quoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

namespace {

std::optional<RunResult> RunFile(const char* program, const char* options,
                                 std::string_view script) {
    if (!HasProgram(program)) {
        return std::nullopt;
    }
    Workspace work;
    return RunCommand(std::string(program) + options + Quoted(work.Write("page", script)));
}

}  // namespace

std::optional<RunResult> RunPhp(std::string_view script) {
    return RunFile("php", " -n ", script);
}

std::optional<RunResult> RunPerl(std::string_view script) {
    return RunFile("perl", " ", script);
}

const char* ProgramFor(std::string_view form, std::string_view charset) {
    if (form == "javascript") {
        return charset == "windows-1252" ? "chromium" : "node";
    }
    return form == "php" ? "php" : form == "jsp" ? "javac" : form == "perl" ? "perl" : nullptr;
}

std::optional<RunResult> RunScript(std::string_view form, std::string_view script,
                                   std::string_view charset) {
    const char* program = ProgramFor(form, charset);
    if (program == nullptr) {
        return std::nullopt;
    }
    const std::string_view name = program;
    if (name == "chromium") {
        std::optional<std::vector<RunResult>> runs =
            RunInChromium({{std::string(script), std::string(charset)}});
        if (!runs) {
            return std::nullopt;
        }
        return std::move(runs->front());
    }
    return name == "node"   ? RunNode(script, charset)
           : name == "php"  ? RunPhp(script)
           : name == "perl" ? RunPerl(script)
                            : RunJsp(script, charset);
}

}  // namespace tarnwick

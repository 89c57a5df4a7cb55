#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Running scripts with the real interpreters, as their users would.
namespace tarnwick {

bool HasProgram(const std::string& name);

// A temporary folder, removed with everything in it.
class Workspace {
  public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::string Write(const std::string& name, std::string_view content) const;
    const std::filesystem::path& Dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

struct RunResult {
    int exitCode = -1;
    std::string out;
};

// Runs a shell command, its standard error going to the test's own output.
RunResult RunCommand(const std::string& command);
std::string Quoted(const std::string& path);

// The program that runs a form's scripts written in charset ("UTF-8", "GB18030",
// "windows-1252"): "node", "chromium" (JavaScript in Windows-1252, which node reads as
// Latin-1), "php", "perl", "javac"; nothing for Asp and vb.net, which have none here.
const char* ProgramFor(std::string_view form, std::string_view charset);

// Runs a whole script of the form (by its plain name) as written, in charset, by the runner of
// ProgramFor (support/runtimes.h). Nothing where that program is not here.
std::optional<RunResult> RunScript(std::string_view form, std::string_view script,
                                   std::string_view charset);

// What a Jsp container makes of a page, as one Java class Page with a main: the directive's
// trimming of white-space template text, declarations as members, scriptlets and expressions
// in order, template text printed, and "%\>" unquoted in code.
std::string JspAsJava(std::string_view jsp);

}  // namespace tarnwick

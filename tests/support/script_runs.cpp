/*
 * Runs a script with its real interpreter and returns the exit code and standard output. RunScript
 * first checks that the program exists, then writes the script to a temporary Workspace and starts
 * it through the shell. PHP and Perl run the text unchanged, JavaScript gets a small document
 * object in front, and a JSP page is rewritten as Java, compiled and then run. The Workspace has
 * to outlive the command, since its destructor deletes the files.
 */
#include "support/script_runs.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>

#include "conversion/script_forms.h"

namespace tarnwick {

namespace fs = std::filesystem;

// The name goes into the shell command unquoted, so pass plain program names only.
bool HasProgram(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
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
    // The path must not contain a single quote, which would end the quoting.
    return "'" + path + "'";
}

const char* InterpreterOf(std::string_view form) {
    // JSP names the compiler; RunScript checks for java separately.
    return form == "javascript" ? "node"
           : form == "php"      ? "php"
           : form == "jsp"      ? "javac"
           : form == "perl"     ? "perl"
                                : nullptr;
}

namespace {

// node runs the script element's content; it takes "<!--" and "-->" lines as comments.
std::string NodeRunnable(std::string_view script) {
    std::string runnable =
        "const document = { write: (...s) => process.stdout.write(s.join('')),"
        " writeln: (...s) => process.stdout.write(s.join('') + '\\n') };\n";
    while (!script.empty()) {
        const std::size_t end = script.find('\n');
        const std::string_view line =
            script.substr(0, end == std::string_view::npos ? script.size() : end + 1);
        // Drops the whole line, so code sharing a line with either tag is lost.
        if (!line.starts_with("<script") && !line.starts_with("</script>")) {
            runnable += line;
        }
        script.remove_prefix(line.size());
    }
    return runnable;
}

// Template text as a Java literal; the source is read in the page's charset.
std::string JavaLiteral(std::string_view text) {
    // Bytes other than these four pass through unchanged, so text in the page's charset survives
    // as long as javac gets the same charset.
    std::string literal = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                literal += "\\\\";
                break;
            case '"':
                literal += "\\\"";
                break;
            case '\r':
                literal += "\\r";
                break;
            case '\n':
                literal += "\\n";
                break;
            default:
                literal += c;
        }
    }
    return literal + "\"";
}

// Turns a %\> in code, which could not be written plainly without closing the tag, into %>.
std::string Unquoted(std::string_view code) {
    std::string java;
    for (std::size_t i = 0; i < code.size();) {
        if (code.substr(i, 3) == "%\\>") {
            java += "%>";
            i += 3;
        } else {
            java += code[i++];
        }
    }
    return java;
}

// Stands in for the container's writer. println adds "\n" itself, so the output does not depend on
// the platform's line separator. The stream does not flush itself, so main must call flush at the
// end.
constexpr std::string_view kJspWriter =
    "package javax.servlet.jsp;\n"
    "public class JspWriter {\n"
    "    private final java.io.PrintStream s;\n"
    "    public JspWriter(String charset) throws java.io.IOException {\n"
    "        s = new java.io.PrintStream(new java.io.FileOutputStream(java.io.FileDescriptor.out),"
    " false, charset);\n"
    "    }\n"
    "    public void print(String x) throws java.io.IOException { s.print(x); }\n"
    "    public void print(Object x) throws java.io.IOException { s.print(x); }\n"
    "    public void println(String x) throws java.io.IOException { s.print(x); s.print(\"\\n\"); "
    "}\n"
    "    public void write(String x) throws java.io.IOException { s.print(x); }\n"
    "    public void flush() { s.flush(); }\n"
    "}\n";

}  // namespace

// Walks the page from tag to tag, adding to members or body. For example, a<%= 1 %>b gives
// out.write("a"); then out.print( 1 ); then out.write("b"); in main.
std::string JspAsJava(std::string_view jsp) {
    const bool trim = DirectiveTrimsBlankText(jsp);
    std::string members;
    std::string body;
    while (!jsp.empty()) {
        const std::size_t open = jsp.find("<%");
        const std::string_view text = jsp.substr(0, open);
        const bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (!text.empty() && !(trim && blank)) {
            body += "out.write(" + JavaLiteral(text) + ");\n";
        }
        if (open == std::string_view::npos) {
            break;
        }
        jsp.remove_prefix(open + 2);
        const bool comment = jsp.starts_with("--");
        const std::size_t close = jsp.find(comment ? "--%>" : "%>");
        std::string_view tag = jsp.substr(0, close);
        // An unclosed tag takes the rest of the page, which also ends the loop.
        jsp.remove_prefix(close == std::string_view::npos ? jsp.size() : close + (comment ? 4 : 2));
        if (comment || tag.starts_with("@")) {
            continue;
        }
        if (tag.starts_with("!")) {
            members += Unquoted(tag.substr(1)) + "\n";
        } else if (tag.starts_with("=")) {
            body += "out.print(" + Unquoted(tag.substr(1)) + ");\n";
        } else {
            body += Unquoted(tag) + "\n";
        }
    }
    // main declares throws Exception so that scriptlets may raise checked exceptions.
    return "public class Page {\n" + members +
           "public static void main(String[] args) throws Exception {\n"
           "javax.servlet.jsp.JspWriter out = new javax.servlet.jsp.JspWriter(args[0]);\n" +
           body + "out.flush();\n}\n}\n";
}

std::optional<RunResult> RunScript(std::string_view form, std::string_view script,
                                   std::string_view charset) {
    const char* interpreter = InterpreterOf(form);
    if (interpreter == nullptr || !HasProgram(interpreter)) {
        return std::nullopt;
    }
    Workspace work;
    if (form == "javascript") {
        return RunCommand("node " + Quoted(work.Write("page.js", NodeRunnable(script))));
    }
    if (form == "php" || form == "perl") {
        return RunCommand((form == "php" ? "php -n " : "perl ") +
                          Quoted(work.Write("page", script)));
    }
    if (!HasProgram("java")) {
        return std::nullopt;
    }
    const std::string page = work.Write("Page.java", JspAsJava(script));
    const std::string writer = work.Write("javax/servlet/jsp/JspWriter.java", kJspWriter);
    const std::string dir = Quoted(work.Dir().string());
    const std::string cs(charset);
    // Sends the compiler's standard output to standard error, so it never mixes with the page's
    // output.
    const RunResult compile = RunCommand("javac -encoding " + cs + " -d " + dir + " " +
                                         Quoted(page) + " " + Quoted(writer) + " 1>&2");
    if (compile.exitCode != 0) {
        // A page that does not compile comes back as a result with a non-zero exit code, unlike
        // the empty optional for a lacking program.
        return compile;
    }
    // The charset that decoded the source also encodes the output through args[0], so template
    // bytes come back as they were.
    return RunCommand("java -Xss64m -cp " + dir + " Page " + cs);
}

}  // namespace tarnwick

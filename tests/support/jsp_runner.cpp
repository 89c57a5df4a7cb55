/*
 * Runs a Jsp page and gives back what it prints. RunJsp looks for a declared page encoding: a page
 * with one goes to a running Tomcat, and the HTTP body is the output. A page without one, or a run
 * where no Tomcat answers and that is allowed, goes to RunInOwnContainer. There JspAsJava turns
 * the page into the source of a class named Page, which is compiled together with a small
 * JspWriter and run, the charset's name going to javac and to the program alike.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "conversion/script_forms.h"
#include "support/runtimes.h"
#include "support/tomcat_server.h"

// Jsp through a small container of its own: the page made one Java class (JspAsJava), compiled
// with javac and run with java.
namespace tarnwick {

namespace {

// Template text as a Java literal; the source is read in the page's charset.
std::string JavaLiteral(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        switch (c) {
            case '\\':
                literal += "\\\\";
                break;
            case '"':
                literal += "\\\"";
                break;
            // A raw CR or LF would end the line inside a Java string literal, which does not
            // compile.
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

// Inside a tag, %\> stands for a %> that must not close it. Near the end substr gives fewer than
// three characters, which cannot match, so they are copied one by one.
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

// println writes its LF itself, since PrintStream.println would use the platform's line end. The
// stream does not flush by itself, so the output is complete only after flush().
constexpr std::string_view kJspWriter =
    "package javax.servlet.jsp;\n"
    "public class JspWriter extends java.io.Writer {\n"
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
    "    public void write(char[] b, int off, int len) { s.print(new String(b, off, len)); }\n"
    "    public void flush() { s.flush(); }\n"
    "    public void close() { s.flush(); }\n"
    "}\n";

}  // namespace

std::string JspAsJava(std::string_view jsp) {
    // Taken before the loop, which eats the page from the front.
    const bool trim = DirectiveTrimsBlankText(jsp);
    std::string members;
    std::string body;
    while (!jsp.empty()) {
        const std::size_t open = jsp.find("<%");
        // Jasper cuts template text before each "<"; trimming drops each piece of white
        // space only.
        std::string_view text = jsp.substr(0, open);
        // The search starts at 1, so a piece keeps its own leading "<" and is never empty.
        // "\n<p>\n" is cut into "\n" and "<p>\n", and trimming drops only the first.
        for (std::size_t piece = 0; !text.empty(); text.remove_prefix(piece)) {
            piece = std::min(text.find('<', 1), text.size());
            const std::string_view part = text.substr(0, piece);
            if (!(trim && part.find_first_not_of(" \t\r\n") == std::string_view::npos)) {
                body += "out.write(" + JavaLiteral(part) + ");\n";
            }
        }
        if (open == std::string_view::npos) {
            break;
        }
        jsp.remove_prefix(open + 2);
        const bool comment = jsp.starts_with("--");
        const std::size_t close = jsp.find(comment ? "--%>" : "%>");
        std::string_view tag = jsp.substr(0, close);
        // An unclosed tag takes the rest of the page, which ends the loop.
        jsp.remove_prefix(close == std::string_view::npos ? jsp.size() : close + (comment ? 4 : 2));
        if (comment || tag.starts_with("@")) {
            continue;
        }
        // Declarations become members of the class, outside main.
        if (tag.starts_with("!")) {
            members += Unquoted(tag.substr(1)) + "\n";
        } else if (tag.starts_with("=")) {
            body += "out.print(" + Unquoted(tag.substr(1)) + ");\n";
        } else {
            // The added LF ends a line comment the scriptlet may close with, so it cannot swallow
            // the next statement.
            body += Unquoted(tag) + "\n";
        }
    }
    return "public class Page {\n" + members +
           "public static void main(String[] args) throws Exception {\n"
           "javax.servlet.jsp.JspWriter out = new javax.servlet.jsp.JspWriter(args[0]);\n" +
           body + "out.flush();\n}\n}\n";
}

namespace {

// The charset the page's directive declares, or nothing.
std::optional<std::string> DeclaredEncoding(std::string_view page) {
    // Only the double-quoted spelling without blanks around the equals sign is found; a charset in
    // contentType does not count.
    constexpr std::string_view kDeclared = "pageEncoding=\"";
    const std::size_t at = page.find(kDeclared);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t from = at + kDeclared.size();
    return std::string(page.substr(from, page.find('"', from) - from));
}

std::optional<RunResult> RunInOwnContainer(std::string_view page, const std::string& charset) {
    if (!HasProgram("javac") || !HasProgram("java")) {
        return std::nullopt;
    }
    Workspace work;
    const std::string source = work.Write("Page.java", JspAsJava(page));
    const std::string writer = work.Write("javax/servlet/jsp/JspWriter.java", kJspWriter);
    const std::string dir = Quoted(work.Dir().string());
    const RunResult compile = RunCommand("javac -encoding " + charset + " -d " + dir + " " +
                                         Quoted(source) + " " + Quoted(writer) + " 1>&2");
    // A page that does not compile is reported as the run's result, with javac's exit code.
    if (compile.exitCode != 0) {
        return compile;
    }
    return RunCommand("java -Xss64m -cp " + dir + " Page " + charset);
}

}  // namespace

// A page that declares its encoding runs in the test run's real Tomcat, as it would be deployed.
// One that declares none prints its bytes only in a container set up for its charset, which
// the real one is not: the small container stands in for that setup.
std::optional<RunResult> RunJsp(std::string_view page, std::string_view charset) {
    const std::optional<std::string> declared = DeclaredEncoding(page);
    if (!declared) {
        return RunInOwnContainer(page, std::string(charset));
    }
    std::string why;
    if (const std::optional<TomcatServer> tomcat = TomcatServer::Running(why)) {
        const HttpResponse response = tomcat->Serve(page);
        if (response.status == 200) {
            return RunResult{.exitCode = 0, .out = response.body};
        }
        // Status 0 would read as success in an exit code, so it becomes 1.
        return RunResult{.exitCode = response.status == 0 ? 1 : response.status,
                         .out = response.headers + "\n" + response.body.substr(0, 3000)};
    }
    if (MissingProgramFails()) {
        return RunResult{.exitCode = 1, .out = why + " (CI needs every runtime)"};
    }
    // The page's own declaration decides here; the charset argument is used only for a page
    // without one.
    return RunInOwnContainer(page, *declared);
}

}  // namespace tarnwick

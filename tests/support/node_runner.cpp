/*
 * Runs a script in node through the helper run_in_node.js, which gets the written page.js and the
 * charset's name; without node it gives nothing.
 */
#include <string>

#include "support/runtimes.h"

namespace tarnwick {

std::optional<RunResult> RunNode(std::string_view script, std::string_view charset) {
    if (!HasProgram("node")) {
        return std::nullopt;
    }
    Workspace work;
    const std::string file = work.Write("page.js", script);
    return RunCommand("node " + Quoted(TARNWICK_SUPPORT_DIR "/run_in_node.js") + " " +
                      Quoted(file) + " " + Quoted(std::string(charset)));
}

}  // namespace tarnwick

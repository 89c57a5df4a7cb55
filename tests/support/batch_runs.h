#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/script_runs.h"

// Many scripts at a time, each run as RunPhp, RunPerl and RunNode (in UTF-8) run one: the Php
// or Perl processes started from one shell, a few at a time, and one node for all the
// JavaScript. What each printed and its exit status (node: 1 and the reason in out where it
// threw or wrote what UTF-8 cannot hold); standard error is dropped. Nothing where the program
// is not installed.
namespace tarnwick {

std::optional<std::vector<RunResult>> RunPhpEach(std::span<const std::string> scripts);
std::optional<std::vector<RunResult>> RunPerlEach(std::span<const std::string> scripts);
std::optional<std::vector<RunResult>> RunNodeEach(std::span<const std::string> scripts);

// Each Jsp page deployed on its own in the test run's Tomcat and fetched, a few at a time, as
// RunJsp runs a page that declares its encoding: the body (exitCode 0) or the status and the
// answer. Nothing, with the reason in why, where no Tomcat runs for the test.
std::optional<std::vector<RunResult>> RunJspEach(std::span<const std::string> scripts,
                                                 std::string& why);

}  // namespace tarnwick

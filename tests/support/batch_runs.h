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

}  // namespace tarnwick

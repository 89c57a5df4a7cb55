#pragma once

#include <span>
#include <string_view>

namespace tarnwick {

// One piece of text that a mode rewrites inside a source line.
struct Escape {
    std::string_view from;
    std::string_view to;
};

// How one form writes a source line as a statement in one escaping mode.
struct Dialect {
    std::string_view head;
    std::span<const Escape> escapes;
    std::string_view tail;
};

enum class Escaping { Table, Exact };

struct ScriptForm {
    std::string_view name;
    std::span<const std::string_view> opening;
    std::span<const std::string_view> closing;
    Dialect table;
    Dialect exact;

    const Dialect& DialectFor(Escaping mode) const { return mode == Escaping::Exact ? exact : table; }
};

inline constexpr int kFormCount = 6;

// Kinds 1..6 choose their own form; every other value acts as 1.
const ScriptForm& FormForKind(int scriptKind);

// The kind (1..6) of a form named case-insensitively by its option text or its plain name
// ("javascript", "vbnet", "vb.net"), or 0 when the name is unknown.
int KindForName(std::string_view name);

}  // namespace tarnwick

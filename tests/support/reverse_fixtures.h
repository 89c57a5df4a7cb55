#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tarnwick {

// A script and what its interpreter prints when it runs.
struct Written {
    const char* form;  // the form's plain name
    std::string script;
    std::string writes;
};

inline void PrintTo(const Written& c, std::ostream* os) {
    *os << c.form << ": " << c.script.size() << " bytes";
}

// Scripts modelled on what people publish: template text, heredocs, literals over several
// lines, the usual boilerplate, variables that only hold literals. Every one runs as it stands.
std::span<const Written> RealShapes();

}  // namespace tarnwick

#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

std::size_t Reverser::VariableName() {
    const std::size_t start = at_;
    if (rules_.sigil != 0) {
        if (Peek() != static_cast<unsigned char>(rules_.sigil) ||
            !(IsAlpha(Peek(1)) || Peek(1) == '_')) {
            return kNone;
        }
        ++at_;
    } else if (!(IsAlpha(Peek()) || Peek() == '_' || Peek() == '$') ||
               rules_.declarations.empty()) {
        return kNone;
    }
    while (IsNameChar(Peek()) && !(rules_.sigil != 0 && Peek() == '$')) {
        ++at_;
    }
    return start;
}

Variable* Reverser::Find(std::string_view name) {
    if (keepCode_) {
        return nullptr;  // its assignments stay code, and so do its uses
    }
    for (Variable& variable : variables_) {
        if (variable.name == name) {
            return &variable;
        }
    }
    return nullptr;
}

bool Reverser::Assignment(const Variable* replaying) {
    const std::size_t start = at_;
    const bool chomp = rules_.chomp && EatName("chomp");
    bool parenthesis = false;
    if (chomp) {
        SkipSpace();
        parenthesis = Eat("(");
        SkipSpace();
    }
    std::string_view declaredWith;
    for (std::string_view declaration : rules_.declarations) {
        if (EatName(declaration)) {
            declaredWith = declaration;
            SkipSpace();
            break;
        }
    }
    const std::size_t nameAt = VariableName();
    if (nameAt == kNone) {
        if (chomp || at_ != start) {
            Refuse(at_);
        }
        return false;
    }
    const std::string_view name = text_.substr(nameAt, at_ - nameAt);
    SkipSpace(LineEnds());
    Variable* variable = Find(name);
    if (chomp && (Peek() == ')' || Peek() == ';')) {
        if (variable == nullptr) {
            Refuse(nameAt);
        }
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
        variable->chomped = true;
        return true;
    }
    const bool append = !rules_.appendOperator.empty() && Eat(rules_.appendOperator);
    if (!append && !(Peek() == '=' && Peek(1) != '=')) {
        Refuse(nameAt);
    }
    at_ += append ? 0 : 1;
    if (replaying == nullptr) {
        const auto among = [](std::span<const std::string_view> words, std::string_view word) {
            return !word.empty() && std::ranges::find(words, word) != words.end();
        };
        // What the engine refuses: an undeclared name where declarations are required, a
        // second declaration of a name that takes one only, a constant assigned again.
        ReservedName(name, declaredWith, nameAt);
        if (variable == nullptr && declaredWith.empty() && !keepCode_ &&
            (rules_.declarationRequired || mustDeclare_)) {
            Refuse(nameAt, RefusalKind::WouldNotRun);
        }
        if (variable != nullptr && ((!declaredWith.empty() &&
                                     (among(rules_.singleDeclarations, declaredWith) ||
                                      among(rules_.singleDeclarations, variable->declaredWith))) ||
                                    among(rules_.constantDeclarations, variable->declaredWith))) {
            Refuse(nameAt, RefusalKind::WouldNotRun);
        }
        if (variable == nullptr) {
            if (append) {
                Refuse(nameAt);
            }
            variables_.push_back({std::string(name), declaredWith, {}, false});
            variable = &variables_.back();
        }
        if (append && variable->chomped) {
            Refuse(nameAt);
        }
        if (!append) {
            variable->statements.clear();
            variable->chomped = false;
        }
    }
    // Checked without writing, and without other variables, whose value may change.
    std::string* const out = out_;
    if (replaying == nullptr) {
        out_ = &scratch_;
    }
    ++assigning_;
    Expression();
    --assigning_;
    out_ = out;
    scratch_.clear();
    if (chomp) {
        SkipSpace();
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
    }
    if (replaying == nullptr) {
        variable->chomped = variable->chomped || chomp;
        variable->statements.emplace_back(start, at_);
    }
    return true;
}

void Reverser::ReservedName(std::string_view name, std::string_view declaredWith, std::size_t at) {
    for (std::size_t i = 0; i < rules_.reservedNames.size(); ++i) {
        const ReservedNames& reserved = rules_.reservedNames[i];
        if (std::ranges::find(reserved.declarations, declaredWith) == reserved.declarations.end() ||
            std::ranges::find(reserved.names, name) == reserved.names.end()) {
            continue;
        }
        if (reserved.module.empty() || reservedInForce_[i]) {
            Refuse(at,
                   reserved.refusedAsError ? RefusalKind::WouldNotRun : RefusalKind::NotModelled);
        }
        reservedAssignedAt_[i] = std::min(reservedAssignedAt_[i], at);
    }
}

void Reverser::UsedModule(std::string_view module) {
    for (std::size_t i = 0; i < rules_.reservedNames.size(); ++i) {
        const std::string_view name = rules_.reservedNames[i].module;
        const auto after = [&] { return static_cast<unsigned char>(module[name.size()]); };
        if (name.empty() || !module.starts_with(name) ||
            (module.size() > name.size() && (IsNameChar(after()) || after() == ':'))) {
            continue;
        }
        reservedInForce_[i] = true;
        if (reservedAssignedAt_[i] != kNone) {
            Refuse(reservedAssignedAt_[i],
                   RefusalKind::NotModelled);  // the use counts from the start
        }
    }
}

bool Reverser::VariableItem() {
    const std::size_t start = at_;
    if (VariableName() == kNone) {
        return false;
    }
    Variable* variable = Find(text_.substr(start, at_ - start));
    if (variable == nullptr || assigning_ > 0) {
        Refuse(start);
    }
    const std::size_t after = at_;
    const std::size_t lineEnd = std::exchange(heredocLineEnd_, kNone);
    const std::size_t bodyEnd = heredocBodyEnd_;
    const std::size_t before = out_->size();
    holdLastByte_ += variable->chomped ? 1 : 0;
    for (const auto& [from, to] : variable->statements) {
        at_ = from;
        Assignment(variable);
        heredocLineEnd_ = kNone;
        MaybeFlush();
        (void)to;
    }
    holdLastByte_ -= variable->chomped ? 1 : 0;
    if (variable->chomped && out_->size() > before && out_->back() == '\n') {
        out_->pop_back();
    }
    at_ = after;
    heredocLineEnd_ = lineEnd;
    heredocBodyEnd_ = bodyEnd;
    return true;
}

}  // namespace tarnwick::reverse

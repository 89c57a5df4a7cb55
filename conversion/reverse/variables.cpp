#include "conversion/reverse/reverser.h"

namespace tarnwick::reverse {

// Gives the offset of the name, sigil included, with at_ moved past it, or kNone with at_ unmoved.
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
    // A second sigil starts a new name: $a$b gives $a.
    while (IsNameChar(Peek()) && !(rules_.sigil != 0 && Peek() == '$')) {
        ++at_;
    }
    return start;
}

Variable* Reverser::Find(std::string_view name) {
    if (keepCode_) {
        return nullptr;  // its assignments stay code, and so do its uses
    }
    // Those of the enclosing scopes are not read: a declaration further on in this scope would
    // hide them from its start. Of this scope's, the last one assigned before the statement
    // read.
    for (std::size_t at = variables_.size(); at > scopeFloor_; --at) {
        Variable& variable = variables_[at - 1];
        if (variable.name == name && (horizon_ == kNone || variable.assignedAt < horizon_)) {
            return &variable;
        }
    }
    return nullptr;
}

bool Reverser::Assignment(const Variable* replaying) {
    const std::size_t serial = at_;
    const Variable::Statement read{at_, heredocLineEnd_, heredocBodyEnd_};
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
    if (std::ranges::find(rules_.unassignable, name) != rules_.unassignable.end()) {
        Refuse(nameAt, RefusalKind::WouldNotRun);
    }
    SkipSpace(LineEnds());
    Variable* variable = replaying == nullptr ? Find(name) : nullptr;
    if (chomp && (Peek() == ')' || Peek() == ';')) {
        if (replaying != nullptr) {
            return true;  // applied by Replay
        }
        if (variable == nullptr) {
            Refuse(nameAt);
        }
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
        variable->chompedAt = std::min(variable->chompedAt, serial);
        return true;
    }
    bool append = !rules_.appendOperator.empty() && Eat(rules_.appendOperator);
    if (!append && !(Peek() == '=' && Peek(1) != '=')) {
        Refuse(nameAt);
    }
    at_ += append ? 0 : 1;
    // Only a name already assigned and not declared again is read so, when it is checked, so
    // that replayed it is read so again.
    if (!append && (replaying != nullptr || (variable != nullptr && declaredWith.empty()))) {
        append = SkipOwnNameAndJoin(name);
    }
    if (replaying == nullptr) {
        const auto among = [](std::span<const std::string_view> words, std::string_view word) {
            return !word.empty() && std::ranges::find(words, word) != words.end();
        };
        // What the engine refuses: an undeclared name where declarations are required, a
        // second declaration of a name that takes one only, a constant assigned again.
        ReservedName(name, declaredWith, nameAt);
        if (variable == nullptr && declaredWith.empty() && !keepCode_ &&
            (rules_.declarationRequired || mustDeclare_ || strict_)) {
            Refuse(nameAt, RefusalKind::WouldNotRun);
        }
        if (StrictlyReserved(name)) {
            Refuse(nameAt, RefusalKind::WouldNotRun);
        }
        // In a function, an undeclared name is an enclosing scope's variable or a new global.
        if (variable == nullptr && declaredWith.empty() && functionAt_ != kNone) {
            Refuse(nameAt, RefusalKind::NotModelled);
        }
        // A name declared again is warned about, and fatal warnings make that an error.
        if (variable != nullptr &&
            ((!declaredWith.empty() &&
              (fatalWarnings_ || among(rules_.singleDeclarations, declaredWith) ||
               among(rules_.singleDeclarations, variable->declaredWith))) ||
             among(rules_.constantDeclarations, variable->declaredWith))) {
            Refuse(nameAt, RefusalKind::WouldNotRun);
        }
        if (variable == nullptr && append) {
            Refuse(nameAt);
        }
        if (append && variable->chompedAt != kNone) {
            Refuse(nameAt);
        }
    }
    // Checked without writing: the variables it reads only count, and see what came before.
    std::string* const out = out_;
    const std::size_t horizon = horizon_;
    if (replaying == nullptr) {
        out_ = &scratch_;
        horizon_ = serial;
        countedBytes_ = 0;
        declaring_ = declaredWith.empty() ? std::string_view{} : name;
        ++assigning_;
    }
    SkipSpace(LineEnds());
    const std::size_t expressionAt = at_;
    Expression();
    if (replaying == nullptr) {
        --assigning_;
    }
    horizon_ = horizon;
    out_ = out;
    const bool number = expressionIsNumber_;
    const std::size_t bytes = scratch_.size() + countedBytes_;
    const bool readsVariables = countedBytes_ > 0;
    scratch_.clear();
    if (chomp) {
        SkipSpace();
        if (parenthesis && !Eat(")")) {
            Refuse(at_);
        }
    }
    if (replaying != nullptr) {
        return true;
    }
    if (variable != nullptr) {
        declaredWith = variable->declaredWith;  // its first statement's
    }
    // A declared type takes only its own values; elsewhere the value decides, and a number
    // added to is not read.
    const bool declaredNumber = std::ranges::find(rules_.numberDeclarations, declaredWith) !=
                                rules_.numberDeclarations.end();
    if (!append && !rules_.numberDeclarations.empty() && number != declaredNumber) {
        Refuse(expressionAt, RefusalKind::WouldNotRun);
    }
    if (append && rules_.joinAddsNumbers && variable->holdsNumber) {
        Refuse(expressionAt);
    }
    if (append) {
        variable->bytes += bytes;
    } else if (variable != nullptr && !variable->readElsewhere) {
        variable->statements.clear();
        variable->assignedAt = serial;
        variable->chompedAt = kNone;
        variable->bytes = bytes;
        variable->holdsNumber = number;
    } else {
        variables_.push_back(
            {std::string(name), declaredWith, {}, serial, kNone, bytes, false, number});
        variable = &variables_.back();
    }
    if (readsVariables && variable->bytes > kLargestVariable) {
        Refuse(expressionAt, RefusalKind::TooDeep);
    }
    if (chomp) {
        variable->chompedAt = std::min(variable->chompedAt, serial);
    }
    variable->statements.push_back(read);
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

void Reverser::UsedModule(std::string_view module, std::size_t start) {
    for (const std::string_view changing : rules_.modulesThatChangeTheScript) {
        if (NamesModule(module, changing)) {
            Refuse(start, RefusalKind::NotModelled);
        }
    }
    for (std::size_t i = 0; i < rules_.reservedNames.size(); ++i) {
        if (!NamesModule(module, rules_.reservedNames[i].module)) {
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
    const std::string_view name = text_.substr(start, at_ - start);
    if (StrictlyReserved(name)) {
        Refuse(start, RefusalKind::WouldNotRun);
    }
    Variable* variable = Find(name);
    if (variable == nullptr) {
        Refuse(start);
    }
    if (assigning_ > 0) {
        CountVariable(*variable, start);
    } else {
        Replay(*variable, start);
    }
    variableIsNumber_ = variable->holdsNumber;
    return true;
}

bool Reverser::SkipOwnNameAndJoin(std::string_view name) {
    const std::size_t start = at_;
    SkipSpace(LineEnds());
    const std::size_t nameAt = VariableName();
    if (nameAt != kNone && text_.substr(nameAt, at_ - nameAt) == name) {
        SkipSpace(LineEnds());
        const unsigned char join = Peek();
        if (!AtEnd() && joins_[join] && Peek(1) != '=' && Peek(1) != join) {
            ++at_;
            return true;
        }
    }
    at_ = start;
    return false;
}

void Reverser::CountVariable(Variable& variable, std::size_t at) {
    // A declaration's own name on its right reads another variable, or none yet, by each
    // language's rules: not read.
    if (variable.name == declaring_) {
        Refuse(at);
    }
    variable.readElsewhere = true;
    countedBytes_ += std::max<std::size_t>(variable.bytes, 1);
    if (countedBytes_ > kLargestVariable) {
        Refuse(at, RefusalKind::TooDeep);
    }
}

void Reverser::Replay(const Variable& variable, std::size_t at) {
    const Nested nested(*this, at);
    const std::size_t after = at_;
    const std::size_t lineEnd = std::exchange(heredocLineEnd_, kNone);
    const std::size_t bodyEnd = heredocBodyEnd_;
    const std::size_t horizon = horizon_;
    const std::size_t before = out_->size();
    const bool chomped = variable.chompedAt < horizon;
    holdLastByte_ += chomped ? 1 : 0;
    for (const Variable::Statement& statement : variable.statements) {
        if (statement.from >= horizon) {
            break;
        }
        at_ = statement.from;
        heredocLineEnd_ = statement.heredocLineEnd;
        heredocBodyEnd_ = statement.heredocBodyEnd;
        horizon_ = statement.from;
        Assignment(&variable);
        MaybeFlush();
    }
    holdLastByte_ -= chomped ? 1 : 0;
    if (chomped && out_->size() > before && out_->back() == '\n') {
        out_->pop_back();
    }
    at_ = after;
    heredocLineEnd_ = lineEnd;
    heredocBodyEnd_ = bodyEnd;
    horizon_ = horizon;
}

bool Reverser::PerlInterpolatedVariable() {
    const std::size_t dollar = at_;
    if (Peek() != '$' || !(IsAlpha(Peek(1)) || Peek(1) == '_')) {
        return false;
    }
    at_ = dollar + 1;
    while (IsAlpha(Peek()) || IsDigit(Peek()) || Peek() == '_') {
        ++at_;
    }
    // An element, a dereference or a package's name ("::", or the old "'") reads on.
    if (Peek() == '[' || Peek() == '{' || At("->") || At("::") ||
        (Peek() == '\'' && (IsAlpha(Peek(1)) || Peek(1) == '_'))) {
        Refuse(dollar, RefusalKind::NotModelled);
    }
    const std::string_view name = text_.substr(dollar, at_ - dollar);
    Variable* variable = Find(name);
    if (variable == nullptr) {
        Refuse(dollar);
    }
    if (assigning_ > 0) {
        CountVariable(*variable, dollar);
    } else {
        Replay(*variable, dollar);
    }
    return true;
}

bool Reverser::InterpolatedVariable(Interpolation interpolation) {
    if (interpolation == Interpolation::Perl) {
        return PerlInterpolatedVariable();
    }
    if (interpolation != Interpolation::Php) {
        return false;
    }
    const std::size_t dollar = at_;
    const unsigned char first = Peek(1);
    if (!(IsPhpLabelByte(first) && !IsDigit(first))) {
        return false;  // "${" among them, which is refused
    }
    // "{$" opens an expression unless the "{" is escaped, by an odd number of backslashes.
    std::size_t backslashes = 0;
    while (dollar >= backslashes + 2 && ByteAt(dollar - 2 - backslashes) == '\\') {
        ++backslashes;
    }
    const bool braced = dollar > 0 && ByteAt(dollar - 1) == '{' && backslashes % 2 == 0;
    at_ = dollar + 1;
    while (IsPhpLabelByte(Peek())) {
        ++at_;
    }
    const std::string_view name = text_.substr(dollar, at_ - dollar);
    const auto labelStartAt = [&](std::size_t ahead) {
        return IsPhpLabelByte(Peek(ahead)) && !IsDigit(Peek(ahead));
    };
    // An index, a property or a call is read from the string; so is anything in braces.
    if (Peek() == '[' || (At("->") && labelStartAt(2)) || (At("?->") && labelStartAt(3)) ||
        (braced && Peek() != '}')) {
        Refuse(dollar, RefusalKind::NotModelled);
    }
    Variable* variable = Find(name);
    // Undefined, it warns and reads as nothing.
    if (variable == nullptr) {
        Refuse(dollar);
    }
    if (braced) {
        // The "{" was written as text before its "$" was seen.
        if (out_->empty() || out_->back() != '{') {
            Refuse(dollar, RefusalKind::NotModelled);
        }
        out_->pop_back();
        ++at_;
    }
    if (assigning_ > 0) {
        CountVariable(*variable, dollar);
    } else {
        Replay(*variable, dollar);
    }
    return true;
}

}  // namespace tarnwick::reverse

#pragma once

#include <QString>

#include "conversion/script_forms.h"

class QMenu;

namespace tarnwick {

// The output style chosen for each form, kept between runs in the user's settings. A style
// that is no longer a form's (or none chosen) gives the form's default.
const ScriptStyle& ChosenStyle(const ScriptForm& form);
void ChooseStyle(const ScriptForm& form, const ScriptStyle& style);

// The form whose styles the output editor's menu lists: the one its script is in, as the
// script's start tells, else `otherwise` (the form Convert would use).
const ScriptForm& FormOfScript(const QString& scriptStart, const ScriptForm& otherwise);

// "输出样式", titled with the form's name: its styles, the chosen one checked; picking one
// chooses it.
QMenu* AddStyleMenu(QMenu& menu, const ScriptForm& form);

}  // namespace tarnwick

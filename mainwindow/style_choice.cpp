/*
 * Remembers one output style per script form in QSettings and offers the styles as a checkable
 * menu. Picking an entry stores the style's name, which ChosenStyle later looks up among the
 * form's styles. Nothing is cached here, so each lookup reads the settings again.
 */
#include "mainwindow/style_choice.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

#include <string_view>

#include "conversion/script_recognition.h"

namespace tarnwick {
namespace {

// Changing a form's plainName orphans the choice stored under it, and the form falls back to its
// default style.
QString Key(const ScriptForm& form) {
    return QStringLiteral("styles/") + QString::fromUtf8(form.plainName);
}

QSettings Settings() {
    return QSettings(QStringLiteral("tarnwick"), QStringLiteral("tarnwick"));
}

}  // namespace

const ScriptStyle& ChosenStyle(const ScriptForm& form) {
    // Held in a local because the string_view below only borrows these bytes.
    const QByteArray name = Settings().value(Key(form)).toString().toUtf8();
    const ScriptStyle* style = form.StyleNamed(std::string_view(name.constData(), name.size()));
    return style != nullptr ? *style : form.DefaultStyle();
}

void ChooseStyle(const ScriptForm& form, const ScriptStyle& style) {
    QSettings settings = Settings();
    settings.setValue(Key(form), QString::fromUtf8(style.name));
}

// May return `otherwise` itself, so the caller must keep that object alive as long as the result.
const ScriptForm& FormOfScript(const QString& scriptStart, const ScriptForm& otherwise) {
    const QByteArray start = scriptStart.toUtf8();
    const ScriptForm* form =
        RecogniseForm(std::string_view(start.constData(), static_cast<std::size_t>(start.size())));
    return form != nullptr ? *form : otherwise;
}

QMenu* AddStyleMenu(QMenu& menu, const ScriptForm& form) {
    QMenu* list = menu.addMenu(QStringLiteral("输出样式（%1）").arg(QString::fromUtf8(form.name)));
    auto* group = new QActionGroup(list);
    const ScriptStyle& chosen = ChosenStyle(form);
    for (const ScriptStyle& style : form.styles) {
        QAction* entry = list->addAction(QString::fromUtf8(style.label));
        entry->setCheckable(true);
        // Compared by address, so ChosenStyle must return the element of form.styles itself, not a
        // copy.
        entry->setChecked(&style == &chosen);
        group->addAction(entry);
        // The lambda keeps references, so the form and its styles must outlive the menu.
        // setChecked does not emit triggered, so building the menu stores nothing.
        QObject::connect(entry, &QAction::triggered, list,
                         [&form, &style] { ChooseStyle(form, style); });
    }
    return list;
}

}  // namespace tarnwick

#include "mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "conversion/script_conversion.h"
#include "mainwindow/after_first_paint.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/error_display.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/flat_style.h"
#include "mainwindow/page_conversion.h"
#include "mainwindow/readable_palette.h"
#include "mainwindow/reversed_page.h"
#include "mainwindow/screen_fit.h"
#include "mainwindow/tool_tip.h"

namespace tarnwick {

int ScriptKind = 0;

namespace {

const QString kCaption = QStringLiteral("Tarnwick____欢迎访问http://www.example.com");
const QString kCredit = QStringLiteral("example.com  2026.12.15");
const QString kEditorInputMethod = QStringLiteral("中文 (简体) - 微软拼音");
const QString kExactToolTip = QStringLiteral(
    "勾选后按所选脚本语言的规则转义每一行中的反斜杠、引号、$、@、</script>、%> 等，"
    "生成的脚本运行时逐字节写回原文；不勾选时只转义双引号。");
constexpr QSize kClientSize(666, 517);
constexpr QSize kContentSize(649, 517);
constexpr QPoint kPosition(234, 134);
constexpr int kToolTipWidth = 400;

void SetText(QLabel* control, const QString& text) {
    control->setText(text);
}
void SetText(QAbstractButton* control, const QString& text) {
    control->setText(text);
}
void SetText(QGroupBox* control, const QString& text) {
    control->setTitle(text);
}
void SetText(QPlainTextEdit* control, const QString& text) {
    control->setPlainText(text);
}

// Every control sits at a fixed place in the content, which never stretches.
template <class Control>
Control* Make(QWidget* parent, const char* name, const QRect& place, const QString& text,
              const QFont& font = WindowFont()) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    control->setFont(font);
    SetText(control, text);
    return control;
}

}  // namespace

TForm1::TForm1(InputMethodPlatform& inputMethods, FileDialogSource& fileDialogs, QWidget* parent)
    : QWidget(parent), inputMethods_(inputMethods) {
    // Before any control copies a colour from the palette.
    KeepReadable(*this);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("Content"));
    content_->setMinimumSize(kContentSize);
    content_->setBackgroundRole(QPalette::Button);
    content_->setAutoFillBackground(true);

    // clang-format off
    FlatGroupBox1    = Make<QGroupBox>(content_, "FlatGroupBox1", {16, 237, 633, 33}, "转换为：");
    FlatRadioButton1 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton1", {79, 12, 93, 17}, "JavaScript");
    FlatRadioButton2 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton2", {176, 12, 80, 17}, "Asp");
    FlatRadioButton3 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton3", {260, 12, 75, 17}, "Php");
    FlatRadioButton4 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton4", {339, 12, 71, 17}, "Jsp");
    FlatRadioButton5 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton5", {414, 12, 74, 17}, "Perl");
    FlatRadioButton6 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton6", {492, 12, 61, 17}, "vb.net");
    FlatButton1      = Make<QPushButton>(content_, "FlatButton1", {16, 474, 105, 25}, "开始转换");
    FlatButton2      = Make<QPushButton>(content_, "FlatButton2", {560, 21, 89, 25}, "从文件导入");
    FlatButton3      = Make<QPushButton>(content_, "FlatButton3", {560, 474, 89, 25}, "保存为文件");
    FlatButton4      = Make<QPushButton>(content_, "FlatButton4", {472, 474, 81, 25}, "清除");
    FlatButton5      = Make<QPushButton>(content_, "FlatButton5", {384, 474, 81, 25}, "复制");
    Label1           = Make<QLabel>(content_, "Label1", {16, 32, 108, 13}, "将代码粘贴到此处：");
    Memo1            = MakeEditor("Memo1", {16, 48, 633, 185}, palette().color(QPalette::Base));
    Memo2            = MakeEditor("Memo2", {16, 277, 633, 193}, Qt::white);
    Label2           = Make<QLabel>(content_, "Label2", {16, 6, 180, 19}, "Tarnwick", TitleFont());
    Label3           = Make<QLabel>(content_, "Label3", {529, 504, 119, 13}, kCredit);
    FlatCheckBox1    = Make<FlatCheckBox>(content_, "FlatCheckBox1", {136, 478, 81, 17}, "精确转义");
    // clang-format on
    Memo2->setPlainText(QStringLiteral("\n"));
    // The sans faces that stand in for the old window font are wider than it was.
    Label3->setFont(FittedFont(Label3->font(), kCredit, Label3->width()));
    files_.emplace(*Memo1, *Memo2, fileDialogs);

    // What the first picture does not need follows it: laying the tip out and loading the font of
    // the editors, which start empty, take a third of the start.
    AfterFirstPaint(*this, [this] {
        FlatCheckBox1->setToolTip(WrappedToolTip(kExactToolTip, kToolTipWidth));
        for (QPlainTextEdit* editor : {Memo1, Memo2}) {
            editor->setFont(EditorFont());
        }
    });
    FlatCheckBox1->setFocusPolicy(Qt::ClickFocus);
    for (QLabel* label : {Label1, Label2, Label3}) {
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    for (QPushButton* button : {FlatButton1, FlatButton2, FlatButton3, FlatButton4, FlatButton5}) {
        button->setFocusPolicy(Qt::ClickFocus);
        button->setAutoDefault(false);
    }
    // Only the selected option is a stop of the Tab key; a click still focuses any of them.
    for (FlatOption* option : Options()) {
        option->setFocusPolicy(Qt::ClickFocus);
        connect(option, &QAbstractButton::toggled, option, [option](bool selected) {
            option->setFocusPolicy(selected ? Qt::StrongFocus : Qt::ClickFocus);
        });
    }

    Bind(FlatButton1, &TForm1::FlatButton1Click);
    Bind(FlatButton2, &TForm1::FlatButton2Click);
    Bind(FlatButton3, &TForm1::FlatButton3Click);
    Bind(FlatButton4, &TForm1::FlatButton4Click);
    Bind(FlatButton5, &TForm1::FlatButton5Click);
    // The source editor's own menu, and one more entry whose shortcut works in all the window.
    MenuItem1 = new QAction(QStringLiteral("还原为原文"), this);
    MenuItem1->setObjectName(QStringLiteral("MenuItem1"));
    MenuItem1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    addAction(MenuItem1);
    connect(MenuItem1, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { MenuItem1Click(); }); });
    Memo1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Memo1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = Memo1->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        menu->addAction(MenuItem1);
        menu->popup(Memo1->viewport()->mapToGlobal(at));
    });

    Bind(FlatRadioButton1, &TForm1::FlatRadioButton1Click);
    Bind(FlatRadioButton2, &TForm1::FlatRadioButton2Click);
    Bind(FlatRadioButton3, &TForm1::FlatRadioButton3Click);
    Bind(FlatRadioButton4, &TForm1::FlatRadioButton4Click);
    Bind(FlatRadioButton5, &TForm1::FlatRadioButton5Click);
    Bind(FlatRadioButton6, &TForm1::FlatRadioButton6Click);
    AddShortcuts();

    // The window opens on the form it will convert to.
    FlatRadioButton1->setChecked(true);
    FlatRadioButton1Click();
    FlatRadioButton1->setFocus();

    scrollArea_ = new QScrollArea;
    scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);

    setStyleSheet(FlatStyleSheet());
    setWindowTitle(kCaption);
    resize(kClientSize);
    move(kPosition);
}

void TForm1::AddShortcuts() {
    // From anywhere in the window; the buttons themselves stay out of the Tab order.
    const std::pair<QPushButton*, QList<QKeySequence>> commands[] = {
        {FlatButton1, {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}},
        {FlatButton2, {Qt::CTRL | Qt::Key_O}},
        {FlatButton3, {Qt::CTRL | Qt::Key_S}},
        {FlatButton5, {Qt::CTRL | Qt::SHIFT | Qt::Key_C}},
        {FlatButton4, {Qt::CTRL | Qt::SHIFT | Qt::Key_Delete}},
    };
    for (const auto& [button, keys] : commands) {
        auto* shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            button->text(), keys.constFirst().toString(QKeySequence::NativeText)));
    }
}

void TForm1::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        KeepOnScreen(*this);
        // The focus mark shows from the start, as after a Tab, so that the keyboard user sees
        // where the focus is; showing a window clears this, so it is set here.
        setAttribute(Qt::WA_KeyboardFocusChange);
    }
    QWidget::showEvent(event);
}

QPlainTextEdit* TForm1::MakeEditor(const char* name, const QRect& place, const QColor& background) {
    auto* editor = Make<QPlainTextEdit>(content_, name, place, QString());
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setTabChangesFocus(true);
    // Only these colours are pinned; the rest follow the window's palette.
    QPalette colours;
    colours.setColor(QPalette::Base, background);
    // Without the focus the selection is drawn as plain text, so it does not show.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, background);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     editor->palette().color(QPalette::Active, QPalette::Text));
    editor->setPalette(colours);
    editor->installEventFilter(new InputMethodRule(inputMethods_, kEditorInputMethod, editor));
    return editor;
}

void TForm1::Bind(QAbstractButton* control, void (TForm1::*handler)()) {
    connect(control, &QAbstractButton::clicked, this,
            [this, handler] { RunHandler(this, [this, handler] { (this->*handler)(); }); });
}

std::array<FlatOption*, kFormCount> TForm1::Options() const {
    return {FlatRadioButton1, FlatRadioButton2, FlatRadioButton3,
            FlatRadioButton4, FlatRadioButton5, FlatRadioButton6};
}

QRadioButton* TForm1::SelectedOption() const {
    for (FlatOption* option : Options()) {
        if (option->isChecked()) {
            return option;
        }
    }
    return FlatRadioButton1;
}

bool TForm1::focusNextPrevChild(bool next) {
    // The Tab key cycles the selected option, Memo1 and Memo2. Any option of the group stands
    // for the selected one; the buttons lie between the group and Memo1.
    QWidget* const focus = focusWidget();
    QWidget* const stops[] = {SelectedOption(), Memo1, Memo2};
    if (qobject_cast<QPushButton*>(focus) != nullptr || focus == FlatCheckBox1) {
        stops[next ? 1 : 0]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    int at = 0;
    if (focus == Memo1) {
        at = 1;
    } else if (focus == Memo2) {
        at = 2;
    } else if (qobject_cast<FlatOption*>(focus) == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    stops[(at + (next ? 1 : 2)) % 3]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TForm1::FlatButton1Click() {
    const BusyCursor busy;
    Memo2->clear();
    // ScriptKind holds a number: 1 to 6 choose their own form, every other one the first.
    const auto forms = ScriptForms();
    const bool own = ScriptKind >= 1 && ScriptKind <= std::ssize(forms);
    const QString script =
        ConvertPage(own ? forms[static_cast<std::size_t>(ScriptKind - 1)] : forms.front(),
                    FlatCheckBox1->isChecked() ? Escaping::Exact : Escaping::Table,
                    Files().SourceText(), Files().PageEncoding());
    // One replacement of the whole text: appending line by line is many times slower.
    Files().ShowScript(script);
    Memo2->moveCursor(QTextCursor::End);
}

void TForm1::MenuItem1Click() {
    const BusyCursor busy;
    // The output editor keeps what it held when the script cannot be reversed.
    const QString page = ReversedPage(EditorText(*Memo1), files_->PageEncoding());
    Memo2->setPlainText(page);
    Memo2->moveCursor(QTextCursor::End);
}

void TForm1::FlatButton2Click() {
    files_->Import();
}

void TForm1::FlatButton3Click() {
    files_->Save();
}

void TForm1::FlatButton4Click() {
    files_->Clear();
}

void TForm1::FlatButton5Click() {
    files_->Copy();
}

void TForm1::FlatRadioButton1Click() {
    ScriptKind = 1;
}
void TForm1::FlatRadioButton2Click() {
    ScriptKind = 2;
}
void TForm1::FlatRadioButton3Click() {
    ScriptKind = 3;
}
void TForm1::FlatRadioButton4Click() {
    ScriptKind = 4;
}
void TForm1::FlatRadioButton5Click() {
    ScriptKind = 5;
}
void TForm1::FlatRadioButton6Click() {
    ScriptKind = 6;
}

}  // namespace tarnwick

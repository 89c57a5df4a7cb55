#include "mainwindow/main_window.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "conversion/script_conversion.h"
#include "mainwindow/after_first_paint.h"
#include "mainwindow/banded_scroll_bar.h"
#include "mainwindow/busy_cursor.h"
#include "mainwindow/editor_text.h"
#include "mainwindow/encoding_menu.h"
#include "mainwindow/error_display.h"
#include "mainwindow/file_drop.h"
#include "mainwindow/flat_check_box.h"
#include "mainwindow/flat_option.h"
#include "mainwindow/flat_style.h"
#include "mainwindow/page_conversion.h"
#include "mainwindow/page_editor.h"
#include "mainwindow/readable_palette.h"
#include "mainwindow/reversed_page.h"
#include "mainwindow/screen_fit.h"
#include "mainwindow/shaping_when_needed.h"
#include "mainwindow/style_choice.h"
#include "mainwindow/tool_tip.h"
#include "mainwindow/typed_text_batch.h"
#include "mainwindow/undo_budget.h"

namespace tarnwick {

int ScriptKind = 0;

namespace {

const QString kCaption = QStringLiteral("Tarnwick____欢迎访问http://www.example.com");
const QString kCredit = QStringLiteral("example.com  2026.12.15");
const QString kEditorInputMethod = QStringLiteral("中文 (简体) - 微软拼音");
const QString kExactToolTip = QStringLiteral(
    "勾选后按所选脚本语言的规则转义每一行中的反斜杠、引号、$、@、</script>、%> 等，"
    "生成的脚本运行时逐字节写回原文；不勾选时只转义双引号。");
const QString kReloadMenu = QStringLiteral("以其他编码重新载入");
const QString kSaveEncodingMenu = QStringLiteral("保存编码");
const QKeySequence kExactKey(Qt::CTRL | Qt::Key_E);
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

// Every control sits at a fixed place in the content, which never stretches.
// An option's text is its form's name in the table.
QString OptionText(int kind) {
    return QString::fromUtf8(FormNumbered(kind).name);
}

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
    FlatGroupBox1    = Make<QGroupBox>(content_, "FlatGroupBox1", {16, 237, 633, 33}, QString());
    FlatRadioButton1 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton1", {79, 12, 93, 17}, OptionText(1));
    FlatRadioButton2 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton2", {176, 12, 80, 17}, OptionText(2));
    FlatRadioButton3 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton3", {260, 12, 75, 17}, OptionText(3));
    FlatRadioButton4 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton4", {339, 12, 71, 17}, OptionText(4));
    FlatRadioButton5 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton5", {414, 12, 74, 17}, OptionText(5));
    FlatRadioButton6 = Make<FlatOption>(FlatGroupBox1, "FlatRadioButton6", {492, 12, 61, 17}, OptionText(6));
    FlatButton1      = Make<QPushButton>(content_, "FlatButton1", {16, 474, 105, 25}, "开始转换");
    FlatButton2      = Make<QPushButton>(content_, "FlatButton2", {560, 21, 89, 25}, "从文件导入");
    FlatButton3      = Make<QPushButton>(content_, "FlatButton3", {560, 474, 89, 25}, "保存为文件");
    FlatButton4      = Make<QPushButton>(content_, "FlatButton4", {472, 474, 81, 25}, "清除");
    FlatButton5      = Make<QPushButton>(content_, "FlatButton5", {384, 474, 81, 25}, "复制");
    Label1           = Make<QLabel>(content_, "Label1", {16, 32, 108, 13}, "将代码粘贴到此处：");
    // clang-format on
    FlatGroupBox1->setTitle(QStringLiteral("转换为："));
    // clang-format off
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
    static_cast<PageEditor*>(Memo1)->wholePaste = [this](const QString& page) {
        files_->ShowPastedPage(page);
    };

    // What the first picture does not need follows it: laying the tip out and loading the font of
    // the editors, which start empty, take a third of the start.
    AfterFirstPaint(*this, [this] {
        FlatCheckBox1->setToolTip(QStringLiteral("%1 (%2)\n%3")
                                      .arg(FlatCheckBox1->text(),
                                           kExactKey.toString(QKeySequence::NativeText),
                                           WrappedToolTip(kExactToolTip, kToolTipWidth)));
        for (QPlainTextEdit* editor : {Memo1, Memo2}) {
            editor->setFont(EditorFont());
            new ShapingWhenNeeded(*editor);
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
            [this] { RunHandler(this, [this] { return MenuItem1Click(); }); });
    MenuItem2 = new QAction(QStringLiteral("还原为模板"), this);
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    connect(MenuItem2, &QAction::triggered, this,
            [this] { RunHandler(this, [this] { return MenuItem2Click(); }); });
    AddContextMenu(Memo1, &TForm1::SourceMenu);
    AddContextMenu(Memo2, &TForm1::OutputMenu);
    // A file dropped anywhere on the window is imported, as Import would.
    setAcceptDrops(true);
    const auto import = [this](const QString& path) {
        RunHandler(this, [this, &path] { return files_->ImportFile(path); });
    };
    ImportDroppedFiles(static_cast<QWidget&>(*this), import);
    ImportDroppedFiles(*Memo1, import);
    ImportDroppedFiles(*Memo2, import);

    const auto options = Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        const int kind = static_cast<int>(i) + 1;
        connect(options[i], &QAbstractButton::clicked, this,
                [this, kind] { FlatRadioButtonClick(kind); });
    }
    AddShortcuts();

    // The window opens on the form it will convert to.
    FlatRadioButton1->setChecked(true);
    FlatRadioButtonClick(1);
    FlatRadioButton1->setFocus();

    scrollArea_ = new QScrollArea;
    scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    PaintInBands(*scrollArea_->verticalScrollBar());
    scrollArea_->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);

    setStyleSheet(FlatStyleSheet());
    setWindowTitle(kCaption);
    resize(kClientSize);
    move(kPosition);
}

void TForm1::AddContextMenu(QPlainTextEdit* editor, QMenu* (TForm1::*make)()) {
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor, make](QPoint at) {
        QMenu* menu = (this->*make)();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(editor->viewport()->mapToGlobal(at));
    });
}

QMenu* TForm1::SourceMenu() {
    QMenu* menu = Memo1->createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(MenuItem1);
    // Only a template's script can become one; the form is told by the script's start.
    MenuItem2->setEnabled(CanKeepAsTemplate(files_->SourceText()));
    menu->addAction(MenuItem2);
    AddEncodingMenu(*menu, kReloadMenu, files_->SourceEncoding().charset, files_->CanReload(),
                    [this](Charset charset) {
                        RunHandler(this, [this, charset] { return files_->ReloadAs(charset); });
                    });
    return menu;
}

QMenu* TForm1::OutputMenu() {
    QMenu* menu = Memo2->createStandardContextMenu();
    menu->addSeparator();
    // Every further entry of the output editor's own goes here.
    AddEncodingMenu(*menu, kSaveEncodingMenu, files_->ScriptEncoding(), true,
                    [this](Charset charset) { files_->SetScriptEncoding(charset); });
    AddStyleMenu(
        *menu, FormOfScript(EditorTextStart(*Memo2, qsizetype{1} << 16), FormNumbered(ScriptKind)));
    return menu;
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
    // The keyboard never selects an option by moving onto it; these pick one as a click does,
    // and the focus goes with it, as a click takes it.
    const auto options = Options();
    for (std::size_t i = 0; i < options.size(); ++i) {
        FlatOption* option = options[i];
        const QKeySequence key(Qt::ALT | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i)));
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, option, [option] {
            option->click();
            option->setFocus(Qt::ShortcutFocusReason);
        });
        option->setToolTip(
            QStringLiteral("%1 (%2)").arg(option->text(), key.toString(QKeySequence::NativeText)));
    }
    auto* exact = new QShortcut(kExactKey, this);
    connect(exact, &QShortcut::activated, FlatCheckBox1, &QAbstractButton::click);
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
    // No font yet: both editors take theirs after the first paint, with the rule on shaping, and
    // each font set before would lay the empty document out again with a face of its own.
    auto* editor = new PageEditor(content_);
    editor->setObjectName(QString::fromLatin1(name));
    editor->setGeometry(place);
    editor->LayOutLongLinesInPieces();
    editor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PaintInBands(*editor->verticalScrollBar());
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
    WatchUndoBudget(*editor->document());
    new TypedTextBatch(*editor);
    return editor;
}

void TForm1::Bind(QAbstractButton* control, FileResult<> (TForm1::*handler)()) {
    connect(control, &QAbstractButton::clicked, this,
            [this, handler] { RunHandler(this, [this, handler] { return (this->*handler)(); }); });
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

FileResult<> TForm1::FlatButton1Click() {
    const BusyCursor busy;
    // ScriptKind holds a number: 1 to 6 choose their own form, every other one the first.
    const ConvertedPage converted =
        ConvertPage(ChosenStyle(FormNumbered(ScriptKind)),
                    FlatCheckBox1->isChecked() ? Escaping::Exact : Escaping::Table,
                    Files().SourceText(), Files().PageEncoding());
    // One replacement of the whole text, which emptying the editor first would make two undo
    // steps; appending line by line is many times slower.
    Files().ShowOutput(converted.script, converted.charset);
    ShowEnd(*Memo2);
    return {};
}

FileResult<> TForm1::MenuItem1Click() {
    return ShowReversed(ReverseMode::Page);
}

FileResult<> TForm1::MenuItem2Click() {
    return ShowReversed(ReverseMode::KeepCode);
}

FileResult<> TForm1::ShowReversed(ReverseMode mode) {
    const BusyCursor busy;
    // The output editor keeps what it held when the script cannot be reversed; what stopped it
    // (a construct, or a character that not even UTF-8 holds) is selected.
    // The kept text, as Convert reads it: the editor would give a U+2029 as a line break.
    const FileResult<ReversedScript> page =
        ReversedPage(files_->SourceText(), files_->PageEncoding(), mode);
    if (!page) {
        if (page.error().length > 0) {
            // The kept text's CR LF is one line break in the editor.
            const qsizetype start = files_->SourceEditorPosition(page.error().start);
            const qsizetype end =
                files_->SourceEditorPosition(page.error().start + page.error().length);
            QTextCursor cursor = Memo1->textCursor();
            cursor.setPosition(static_cast<int>(start));
            cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
            ShowCaret(*Memo1, cursor);
            // The selection shows only in the editor that has the focus.
            Memo1->setFocus(Qt::OtherFocusReason);
        }
        return std::unexpected(page.error());
    }
    files_->ShowOutput(page->page, page->charset);
    ShowEnd(*Memo2);
    return {};
}

FileResult<> TForm1::FlatButton2Click() {
    return files_->Import();
}

FileResult<> TForm1::FlatButton3Click() {
    return files_->Save();
}

FileResult<> TForm1::FlatButton4Click() {
    files_->Clear();
    return {};
}

FileResult<> TForm1::FlatButton5Click() {
    files_->Copy();
    return {};
}

void TForm1::FlatRadioButtonClick(int kind) {
    ScriptKind = kind;
}

}  // namespace tarnwick

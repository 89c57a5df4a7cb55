#include "mainwindow/kept_text.h"

#include <QAbstractUndoItem>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>
#include <optional>
#include <utility>

#include "mainwindow/editor_text.h"
#include "mainwindow/stored_text.h"

namespace tarnwick {

namespace {

// Qt's own reading of CR is not documented for plain text, so the editor is given LF only.
QString Displayed(const QString& text) {
    if (!text.contains(u'\r')) {
        return text;
    }
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

// The one line break every line of the text ends in, if there is one.
std::optional<QString> SharedLineBreak(const QString& text) {
    const qsizetype crlf = text.count(QStringLiteral("\r\n"));
    const qsizetype cr = text.count(u'\r') - crlf;
    const qsizetype lf = text.count(u'\n') - crlf;
    if (cr + lf == 0) {
        return crlf > 0 ? std::optional(QStringLiteral("\r\n")) : std::nullopt;
    }
    if (crlf == 0 && (cr == 0 || lf == 0)) {
        return cr > 0 ? QStringLiteral("\r") : QStringLiteral("\n");
    }
    return std::nullopt;
}

// Where, in the kept text, the editor's first `count` characters end: a CR LF is one of them.
qsizetype KeptFrontEnd(QStringView kept, qsizetype count) {
    qsizetype at = 0;
    for (; count > 0 && at < kept.size(); --count) {
        at += kept[at] == u'\r' && at + 1 < kept.size() && kept[at + 1] == u'\n' ? 2 : 1;
    }
    return at;
}

// How many characters of the editor a piece of Text() stands for: a CR LF is one line break.
qsizetype EditorLength(QStringView text) {
    return text.size() - text.count(u"\r\n");
}

// Where, in the kept text, the editor's last `count` characters begin.
qsizetype KeptBackStart(QStringView kept, qsizetype count) {
    qsizetype at = kept.size();
    for (; count > 0 && at > 0; --count) {
        at -= kept[at - 1] == u'\n' && at >= 2 && kept[at - 2] == u'\r' ? 2 : 1;
    }
    return at;
}

}  // namespace

KeptText::KeptText(QPlainTextEdit& editor, QString typedBreak)
    : editor_(editor),
      typedBreak_(std::move(typedBreak)),
      state_{.lineBreak = typedBreak_, .kept = {}} {
    // Undo, redo, paste and typing all come through here with the span they changed.
    watch_ =
        QObject::connect(editor_.document(), &QTextDocument::contentsChange, &editor_,
                         [this](int position, int removed, int) { Edited(position, removed); });
}

KeptText::~KeptText() {
    QObject::disconnect(watch_);
}

// Undoing or redoing a Show brings back what was kept of the text it replaced or showed, which
// the editor's undo cannot: the document signals the change of text after every item of the
// step is undone or redone, and Edited then takes the state this left. Both kept texts wait
// aside (see StoredText), as the editor's own text may: a page's tens of megabytes.
class KeptText::ShownAgain final : public QAbstractUndoItem {
  public:
    ShownAgain(KeptText& text, const State& before, std::unique_ptr<QAbstractUndoItem> alongside)
        : text_(text), before_(Aside(before)), alongside_(std::move(alongside)) {}

    void undo() override {
        if (alongside_) {
            alongside_->undo();
        }
        text_.restoring_ = Back(before_);
    }
    void redo() override {
        if (alongside_) {
            alongside_->redo();
        }
        text_.restoring_ = Back(after_);
    }

    void SetAfter(const State& after) { after_ = Aside(after); }

  private:
    struct StateAside {
        State state;  // without its kept text
        StoredText kept;
    };
    static StateAside Aside(const State& state) {
        StateAside aside{.state = state, .kept = StoredText(state.kept)};
        aside.state.kept.clear();
        return aside;
    }
    static State Back(const StateAside& aside) {
        State state = aside.state;
        std::optional<QString> kept = aside.kept.Text();
        if (!kept) {
            // Only the characters the editor shows otherwise come back.
            qWarning("The text kept for this undo step can no longer be read.");
            state.front = state.back = 0;
        }
        state.kept = kept.value_or(QString());
        return state;
    }

    KeptText& text_;
    const StateAside before_;
    StateAside after_;
    const std::unique_ptr<QAbstractUndoItem> alongside_;
};

void KeptText::Show(const QString& text, std::unique_ptr<QAbstractUndoItem> alongside) {
    const QString displayed = Displayed(text);
    ShownAgain* step = nullptr;
    if (displayed != EditorText(editor_)) {
        step = new ShownAgain(*this, state_, std::move(alongside));
        ReplaceText(editor_, displayed, step);
    }
    const QString shown = EditorText(editor_);
    state_.kept = shown != text ? text : QString();
    state_.lineBreak = SharedLineBreak(text).value_or(typedBreak_);
    state_.length = state_.front = state_.back = shown.size();
    if (step != nullptr) {
        step->SetAfter(state_);
    }
}

void KeptText::Edited(int position, int removed) {
    if (restoring_) {
        state_ = *std::exchange(restoring_, std::nullopt);
        return;
    }
    // The span may take in the document's own final paragraph separator.
    const qsizetype after = std::max<qsizetype>(state_.length - position - removed, 0);
    state_.front = std::min<qsizetype>(state_.front, position);
    state_.back = std::min(state_.back, after);
    state_.length = editor_.document()->characterCount() - 1;
    if (state_.front == 0 && state_.back == 0) {
        state_.kept.clear();
    }
}

QString KeptText::Text() const {
    const QString current = EditorText(editor_);
    const qsizetype front = std::min(state_.front, current.size());
    const qsizetype back = std::min(state_.back, current.size() - front);
    if (state_.kept.isEmpty() && (state_.lineBreak == u"\n" || front + back == current.size())) {
        return current;
    }
    const QStringView given =
        state_.kept.isEmpty() ? QStringView(current) : QStringView(state_.kept);
    const qsizetype givenFront = KeptFrontEnd(given, front);
    const qsizetype givenBack = KeptBackStart(given, back);
    QString edited = current.sliced(front, current.size() - front - back);
    if (state_.lineBreak != u"\n") {
        edited.replace(u'\n', state_.lineBreak);
    }
    QString text;
    text.reserve(givenFront + edited.size() + given.size() - givenBack);
    text.append(given.first(givenFront));
    text.append(edited);
    text.append(given.sliced(givenBack));
    return text;
}

qsizetype KeptText::EditorPosition(qsizetype textPosition) const {
    // Text() joins three pieces, each mapped on its own, so that a CR ending one piece and an
    // LF starting the next are not taken for one line break.
    const QString text = Text();
    const qsizetype at = std::clamp<qsizetype>(textPosition, 0, text.size());
    const qsizetype length = editor_.document()->characterCount() - 1;
    const qsizetype front = std::min(state_.front, length);
    const qsizetype back = std::min(state_.back, length - front);
    const QStringView given = state_.kept.isEmpty() ? QStringView(text) : QStringView(state_.kept);
    const qsizetype frontEnd = KeptFrontEnd(given, front);
    const qsizetype backStart = text.size() - (given.size() - KeptBackStart(given, back));
    const QStringView whole(text);
    if (at <= frontEnd || backStart < frontEnd) {
        return std::min(EditorLength(whole.first(at)), length);
    }
    if (at <= backStart) {
        return front + EditorLength(whole.sliced(frontEnd, at - frontEnd));
    }
    return std::min(length - back + EditorLength(whole.sliced(backStart, at - backStart)), length);
}

}  // namespace tarnwick

#include "mainwindow/shaping_when_needed.h"

#include <QEvent>
#include <QFont>
#include <QInputMethodEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace tarnwick {
namespace {

// Ranges of characters each drawn as its own glyph, with no marks, joining or reordering.
struct Range {
    char16_t first;
    char16_t last;
    const char* holds;
};
constexpr Range kUnshapedRanges[] = {
    {u'\t', u'\t', "tab"},
    {u' ', u'~', "printable ASCII"},
    {0x00A0, 0x00FF, "Latin-1"},
    {0x2010, 0x2027, "dashes, quotes, ellipsis"},
    {0x2030, 0x205E, "per mille, primes, reference mark"},
    {0x3000, 0x3029, "CJK punctuation, without the tone marks that follow"},
    {0x3030, 0x303F, "CJK punctuation"},
    {0x3041, 0x3096, "hiragana, without the combining sound marks"},
    {0x309B, 0x30FF, "katakana"},
    {0x3100, 0x312F, "bopomofo"},
    {0x3200, 0x33FF, "enclosed and squared CJK"},
    {0x3400, 0x4DBF, "CJK ideographs, extension A"},
    {0x4E00, 0x9FFF, "CJK ideographs"},
    {0xAC00, 0xD7A3, "precomposed Hangul"},
    {0xF900, 0xFAFF, "CJK compatibility ideographs"},
    {0xFF01, 0xFF9D, "full- and half-width forms, without the half-width sound marks"},
    {0xFFA0, 0xFFEF, "half-width Hangul, full-width signs"},
};

bool DrawnAlone(char16_t c) {
    // Line breaks of the document and U+2028 are not drawn.
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator ||
           std::any_of(std::begin(kUnshapedRanges), std::end(kUnshapedRanges),
                       [c](Range range) { return c >= range.first && c <= range.last; });
}

}  // namespace

bool NeedsShaping(QStringView text) {
    // A plain loop with ASCII asked first: a Convert's whole script passes through here.
    const char16_t* const end = text.utf16() + text.size();
    for (const char16_t* at = text.utf16(); at != end; ++at) {
        if ((*at < u' ' || *at > u'~') && !DrawnAlone(*at)) {
            return true;
        }
    }
    return false;
}

ShapingWhenNeeded::ShapingWhenNeeded(QPlainTextEdit& editor) : QObject(&editor), editor_(editor) {
    connect(editor.document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { Changed(position, added); });
    editor.installEventFilter(this);
    Changed(0, editor.document()->characterCount() - 1);
}

void ShapingWhenNeeded::Changed(int position, int added) {
    QTextDocument& document = *editor_.document();
    const int length = document.characterCount() - 1;
    const bool whole = position == 0 && added >= length;
    if (needed_ && !whole) {
        return;
    }
    // Past a few megabytes a line is slow to lay out either way, and copying the text out to
    // read it costs more than skipping shaping saves: such a text is shaped unread.
    constexpr int kLongestRead = 4 << 20;
    const int start = std::min(position, length);
    const int end = std::min(position + added, length);
    if (end - start > kLongestRead) {
        needed_ = true;
    } else {
        QTextCursor cursor(&document);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // The input method's text being composed is marked as a change of the text around it.
        const QTextLayout* composing = editor_.textCursor().block().layout();
        needed_ = NeedsShaping(cursor.selectedText()) ||
                  (composing != nullptr && NeedsShaping(composing->preeditAreaText()));
    }
    Apply();
}

bool ShapingWhenNeeded::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &editor_) {
        return false;
    }
    if (event->type() == QEvent::FontChange) {
        Apply();  // a font set from outside keeps the rule
    } else if (event->type() == QEvent::InputMethod && !needed_ &&
               NeedsShaping(static_cast<QInputMethodEvent*>(event)->preeditString())) {
        // The text being composed is drawn before it is in the document.
        needed_ = true;
        Apply();
    }
    return false;
}

void ShapingWhenNeeded::Apply() {
    QFont font = editor_.font();
    const int strategy = needed_ ? font.styleStrategy() & ~QFont::PreferNoShaping
                                 : font.styleStrategy() | QFont::PreferNoShaping;
    if (strategy != font.styleStrategy()) {
        font.setStyleStrategy(static_cast<QFont::StyleStrategy>(strategy));
        editor_.setFont(font);
    }
}

}  // namespace tarnwick

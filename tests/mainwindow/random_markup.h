#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace tarnwick {

// Markup-like words of the long-line tests, Chinese among them.
inline const QStringList& MarkupWords() {
    static const QStringList words = {QStringLiteral("<div"), QStringLiteral("class=\"a\">"),
                                      QStringLiteral("页面"), QStringLiteral("&amp;"),
                                      QStringLiteral("</p>"), QStringLiteral("href=\"/a/b.html\"")};
    return words;
}

// `length` characters of the words, each followed by up to two blanks, the same for a seed on
// every run.
inline QString RandomMarkup(int length, int seed, const QStringList& words = MarkupWords()) {
    QRandomGenerator random{quint32(seed)};
    QString text;
    while (text.size() < length) {
        text += words[int(random.bounded(qint64(words.size())))];
        text += QString(int(random.bounded(3)), u' ');
    }
    text.truncate(length);
    return text;
}

}  // namespace tarnwick

#include "fileio/file_messages.h"

#include <cstring>

#include "fileio/path_text.h"
#include "fileio/whole_io.h"

namespace tarnwick {

QString SystemErrorText(int errnum) {
    if (errnum == kChangedWhileRead) {
        return QStringLiteral(
            "The file changed while it was being read; another program may be writing it");
    }
    QString text = QString::fromLocal8Bit(std::strerror(errnum));
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == u'.')) {
        --end;
    }
    text.truncate(end);
    return text;
}

QString CannotOpenFileMessage(const QString& path, int errnum) {
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemErrorText(errnum));
}

QString CannotCreateFileMessage(const QString& path, int errnum) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemErrorText(errnum));
}

QString StreamWriteErrorMessage(const QString& name, int errnum) {
    return QStringLiteral("Stream write error. \"%1\": %2").arg(name, SystemErrorText(errnum));
}

QString OldContentRestoredMessage(const QString& name, int errnum) {
    return StreamWriteErrorMessage(name, errnum) + QStringLiteral(". The old content was put back");
}

QString FileMayBeDamagedMessage(const QString& name, int errnum, int restoreErrnum) {
    return StreamWriteErrorMessage(name, errnum) +
           QStringLiteral(". Putting the old content back failed too (%1): the file may be damaged")
               .arg(SystemErrorText(restoreErrnum));
}

QString CannotKeepOldContentMessage(const QString& path, int errnum) {
    return QStringLiteral(
               "Cannot create file \"%1\". Its old content could not be kept aside to put back "
               "should the write fail: %2")
        .arg(path, SystemErrorText(errnum));
}

QString RefusedLinkMessage(const QString& path, const QString& link) {
    return QStringLiteral(
               "Cannot create file \"%1\". The symbolic link \"%2\" is not followed: it lies in "
               "a sticky folder that everyone may write, and belongs neither to you nor to the "
               "folder's owner")
        .arg(path, link);
}

QString CannotKeepInputMessage(const QString& name, const QString& folder, int errnum) {
    return QStringLiteral("Cannot keep file \"%1\" aside in \"%2\". %3")
        .arg(name, folder, SystemErrorText(errnum));
}

QString NotTextFileMessage(const QString& path) {
    return QStringLiteral("File \"%1\" is not a text file: it holds a zero byte").arg(path);
}

QString TextExceedsCapacityMessage() {
    return QStringLiteral("Text exceeds memo capacity");
}

QString ZeroCharacterMessage(const QString& path) {
    return QStringLiteral("File \"%1\" is not a text file: it holds a zero character").arg(path);
}

QString NotUtf16TextMessage(const QString& path) {
    return QStringLiteral("File \"%1\" starts with a UTF-16 byte-order mark but is not UTF-16 text")
        .arg(path);
}

QString ChangedWhileReadMessage(const QString& name) {
    return QStringLiteral("File \"%1\" changed while it was read").arg(name);
}

QString ScriptNotInCharsetMessage(const QString& charset) {
    return QStringLiteral(
               "The script cannot be read in %1, the encoding of the file imported last: it "
               "holds characters that %1 cannot represent")
        .arg(charset);
}

QString PageNotInCharsetMessage(const QString& charset) {
    return QStringLiteral("The page that the script writes is not %1 text").arg(charset);
}

QString BrokenCharacterMessage() {
    return QStringLiteral(
        "The script holds a broken character (a lone surrogate) that no encoding can represent");
}

QString SaveInUtf8Question(qsizetype line, const QString& character, char32_t code,
                           const QString& charset) {
    return QStringLiteral(
               "Line %1 holds the character \u201C%2\u201D (U+%3), which %4 cannot represent, "
               "so the script cannot be saved in %4.\n\nSave it in UTF-8 instead?")
        .arg(line)
        .arg(character)
        .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'))
        .arg(charset);
}

QString NoTemplateFormMessage(const ScriptForm& form) {
    QString message = QString::fromStdString(NoTemplateMessage(form));
    message[0] = message[0].toUpper();
    return message;
}

QString ReverseRefusalMessage(const ReverseError& error, const QString& excerpt) {
    const QString construct = excerpt + (error.cut ? QStringLiteral("\u2026") : QString());
    QString what;
    switch (error.kind) {
        case RefusalKind::NotLiteral:
            what = QStringLiteral("%1 is not a literal").arg(construct);
            break;
        case RefusalKind::UnclosedComment:
            what = QStringLiteral("%1 is not closed").arg(construct);
            break;
        case RefusalKind::UnterminatedString:
            what = QStringLiteral("the string %1 is not closed").arg(construct);
            break;
        case RefusalKind::NoSuchCharacter:
            what = QStringLiteral("%1 names no character that the script's encoding has")
                       .arg(construct);
            break;
        case RefusalKind::BadEscape:
            what = QStringLiteral("%1 is not a valid escape").arg(construct);
            break;
        case RefusalKind::TooLong:
            what = QStringLiteral("%1 is longer than a Java string constant may be").arg(construct);
            break;
    }
    return QStringLiteral("Line %1, column %2: %3")
        .arg(QString::number(error.line), QString::number(error.column), what);
}

QString InputIsOutputMessage(const QString& input, const QString& output) {
    return QStringLiteral("Input file \"%1\" is the output \"%2\": nothing was written")
        .arg(input, output);
}

QString StandardInputAsOutputMessage(const QString& path) {
    return QStringLiteral("Cannot create file \"%1\". It is the standard input, which is read")
        .arg(path);
}

QString QuotedControls(const QString& message) {
    QString quoted;
    quoted.reserve(message.size());
    const auto octal = [&](unsigned value) {
        quoted += QStringLiteral("\\%1").arg(value, 3, 8, QLatin1Char('0'));
    };
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message[i];
        const char16_t code = c.unicode();
        const bool c0 = code < 0x20 || code == 0x7F;
        // A name's byte 0x80-0x9F that is no UTF-8 (kept by PathText) is a C1 control to a
        // terminal that reads 8-bit controls: 0x9B starts a CSI as ESC [ does.
        const bool keptC1 = code >= kKeptByteBase + 0x80 && code <= kKeptByteBase + 0x9F &&
                            !(i > 0 && message[i - 1].isHighSurrogate());
        if (keptC1) {
            octal(code - kKeptByteBase);
            continue;
        }
        if (!c0 && !(code >= 0x80 && code <= 0x9F)) {
            quoted += c;
            continue;
        }
        static constexpr char kNamed[] = "abtnvfr";  // \a (7) to \r (13), as ls writes them
        if (code >= 7 && code <= 13) {
            quoted += u'\\';
            quoted += QLatin1Char(kNamed[code - 7]);
            continue;
        }
        // Octal, byte by byte, as ls does: ESC is \033, U+009B (a CSI) \302\233.
        for (const char byte : QString(c).toUtf8()) {
            octal(static_cast<unsigned char>(byte));
        }
    }
    return quoted;
}

QString MessageAsShown(const QString& message) {
    return WithFullStop(QuotedControls(message));
}

QString WithFullStop(const QString& message) {
    // As the window's error box does: only after a character that sorts after the full stop.
    if (!message.isEmpty() && message.back() > u'.') {
        return message + u'.';
    }
    return message;
}

}  // namespace tarnwick

/*
 * Builds the one sentence that tells the user how a file or script command failed, from the names,
 * errno or refusal the caller passes; nothing is kept between calls. Error numbers go through
 * SystemErrorText, which tries a table of translatable texts before it asks the C library, and
 * leaves no stop at the end so that a further clause can follow. Words in QStringLiteral are the
 * same in every language, while those in tr() are looked up at the moment of the call. The
 * builders leave control characters from names and scripts in their result, so MessageAsShown must
 * come last, on the finished sentence.
 */
#include "fileio/file_messages.h"

#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fileio/path_text.h"
#include "fileio/whole_io.h"

// The words of the messages the window shows, in its catalogue; where none is loaded, as in
// tarnwick-convert, the English given. Outside the namespace, so that the context the catalogue
// tools read is the one tr() looks up.
class FileMessageWords {
    // Supplies the static tr() whose context is this class's name. The first argument of each
    // QT_TRANSLATE_NOOP below must spell the same name, or the lookup misses and the English is
    // shown.
    Q_DECLARE_TR_FUNCTIONS(FileMessageWords)
};

namespace tarnwick {
namespace {

// The system's descriptions of the errors a file command meets, as the C library words them, so
// that the window can show them in its own language; any other errno keeps the library's words.
const char* KnownErrorText(int errnum) {
    // QT_TRANSLATE_NOOP only marks a text for the catalogue tools and leaves the plain literal, so
    // the table can be constexpr. The literal is also the key that tr() looks up later: changing a
    // word here loses its translation until the catalogue is changed too.
    static constexpr std::pair<int, const char*> kKnown[] = {
        {ENOENT, QT_TRANSLATE_NOOP("FileMessageWords", "No such file or directory")},
        {EACCES, QT_TRANSLATE_NOOP("FileMessageWords", "Permission denied")},
        {EPERM, QT_TRANSLATE_NOOP("FileMessageWords", "Operation not permitted")},
        {EROFS, QT_TRANSLATE_NOOP("FileMessageWords", "Read-only file system")},
        {ENOSPC, QT_TRANSLATE_NOOP("FileMessageWords", "No space left on device")},
        {EDQUOT, QT_TRANSLATE_NOOP("FileMessageWords", "Disk quota exceeded")},
        {EIO, QT_TRANSLATE_NOOP("FileMessageWords", "Input/output error")},
        {EISDIR, QT_TRANSLATE_NOOP("FileMessageWords", "Is a directory")},
        {ENOTDIR, QT_TRANSLATE_NOOP("FileMessageWords", "Not a directory")},
        {ENAMETOOLONG, QT_TRANSLATE_NOOP("FileMessageWords", "File name too long")},
        {ELOOP, QT_TRANSLATE_NOOP("FileMessageWords", "Too many levels of symbolic links")},
        {EFBIG, QT_TRANSLATE_NOOP("FileMessageWords", "File too large")},
        {ETXTBSY, QT_TRANSLATE_NOOP("FileMessageWords", "Text file busy")},
        {EBUSY, QT_TRANSLATE_NOOP("FileMessageWords", "Device or resource busy")},
        {EMFILE, QT_TRANSLATE_NOOP("FileMessageWords", "Too many open files")},
        {ENFILE, QT_TRANSLATE_NOOP("FileMessageWords", "Too many open files in system")},
        {ENOMEM, QT_TRANSLATE_NOOP("FileMessageWords", "Cannot allocate memory")},
        {ENXIO, QT_TRANSLATE_NOOP("FileMessageWords", "No such device or address")},
        {ENODEV, QT_TRANSLATE_NOOP("FileMessageWords", "No such device")},
        {ESTALE, QT_TRANSLATE_NOOP("FileMessageWords", "Stale file handle")},
    };
    for (const auto& [code, text] : kKnown) {
        if (code == errnum) {
            return text;
        }
    }
    // Null tells SystemErrorText to fall back on strerror.
    return nullptr;
}

}  // namespace

QString SystemErrorText(int errnum) {
    // kChangedWhileRead travels in the same int as an errno (Replace returns it that way) but is
    // no system error, so it is sorted out before the table and strerror see it.
    if (errnum == kChangedWhileRead) {
        return FileMessageWords::tr(
            "The file changed while it was being read; another program may be writing it");
    }
    // The translation happens here and not in the table, so a catalogue loaded after the program
    // started still takes effect.
    if (const char* known = KnownErrorText(errnum)) {
        return FileMessageWords::tr(known);
    }
    // The text comes in the locale's 8-bit encoding. It is copied at once, since a later strerror
    // call may reuse its buffer.
    QString text = QString::fromLocal8Bit(std::strerror(errnum));
    qsizetype end = text.size();
    // Blanks and stops are taken off in any mixture: "Failed. \n" becomes "Failed". The test of
    // end comes first, so a text that is empty or holds nothing else ends at length 0 without
    // reading before its start.
    while (end > 0 && (text[end - 1].isSpace() || text[end - 1] == u'.')) {
        --end;
    }
    text.truncate(end);
    return text;
}

QString CannotOpenFileMessage(const QString& path, int errnum) {
    // Both values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls a path such as "a%2.txt" would have its own %2 filled with the error text.
    // Other messages here that take several strings rely on the same form.
    return QStringLiteral("Cannot open file \"%1\". %2").arg(path, SystemErrorText(errnum));
}

QString CannotCreateFileMessage(const QString& path, int errnum) {
    return QStringLiteral("Cannot create file \"%1\". %2").arg(path, SystemErrorText(errnum));
}

QString StreamWriteErrorMessage(const QString& name, int errnum) {
    return QStringLiteral("Stream write error. \"%1\": %2").arg(name, SystemErrorText(errnum));
}

QString ReadOnlyFileMessage(const QString& path, int errnum) {
    // Only EACCES means that the file's permissions refused the write; after another errno, such
    // as EROFS, the added clause would give the wrong reason.
    if (errnum != EACCES) {
        return CannotCreateFileMessage(path, errnum);
    }
    return CannotCreateFileMessage(path, errnum) +
           FileMessageWords::tr(": the file may not be written, and was left as it is");
}

// The old message's fixed words stay as they are; what follows them is the program's own.
QString OldContentRestoredMessage(const QString& name, int errnum) {
    // The added words bring their own ". " because the first part ends without one, as in: Stream
    // write error. "a.html": No space left on device. The old content was put back
    return StreamWriteErrorMessage(name, errnum) +
           FileMessageWords::tr(". The old content was put back");
}

QString FileMayBeDamagedMessage(const QString& name, int errnum, int restoreErrnum) {
    // The arg() call binds before the +, so it fills only the added clause and a %1 in the file's
    // name stays as it is. The first errno is that of the failed write, the second that of the
    // failed restore.
    return StreamWriteErrorMessage(name, errnum) +
           FileMessageWords::tr(
               ". Putting the old content back failed too (%1): the file may be damaged")
               .arg(SystemErrorText(restoreErrnum));
}

QString CannotKeepOldContentMessage(const QString& path, int errnum) {
    // The path is put into the fixed words before the two parts are joined, so the second arg()
    // cannot touch a marker that the path happens to hold.
    return QStringLiteral("Cannot create file \"%1\". ").arg(path) +
           FileMessageWords::tr(
               "Its old content could not be kept aside to put back should the write fail: %1")
               .arg(SystemErrorText(errnum));
}

QString RefusedLinkMessage(const QString& path, const QString& link) {
    return QStringLiteral("Cannot create file \"%1\". ").arg(path) +
           FileMessageWords::tr(
               "The symbolic link \"%1\" is not followed: it lies in a sticky folder that "
               "everyone may write, and belongs neither to you nor to the folder's owner")
               .arg(link);
}

QString CannotKeepInputMessage(const QString& name, const QString& folder, int errnum) {
    return QStringLiteral("Cannot keep file \"%1\" aside in \"%2\". %3")
        .arg(name, folder, SystemErrorText(errnum));
}

QString NotTextFileMessage(const QString& path) {
    return FileMessageWords::tr("File \"%1\" is not a text file: it holds a zero byte").arg(path);
}

QString TextExceedsCapacityMessage() {
    return QStringLiteral("Text exceeds memo capacity");
}

QString ZeroCharacterMessage(const QString& path) {
    return FileMessageWords::tr("File \"%1\" is not a text file: it holds a zero character")
        .arg(path);
}

QString NotUtf16TextMessage(const QString& path) {
    return FileMessageWords::tr(
               "File \"%1\" starts with a UTF-16 byte-order mark but is not UTF-16 text")
        .arg(path);
}

QString ChangedWhileReadMessage(const QString& name) {
    return QStringLiteral("File \"%1\" changed while it was read").arg(name);
}

QString ScriptNotInCharsetMessage(const QString& charset) {
    // One arg() call fills both places where %1 stands.
    return FileMessageWords::tr(
               "The script cannot be read in %1, the encoding of the file imported last: it "
               "holds characters that %1 cannot represent")
        .arg(charset);
}

QString ScriptNotInDeclaredCharsetMessage(const QString& declared, const QString& held) {
    return FileMessageWords::tr(
               "The script declares its encoding as %1, which its server reads it in, but its "
               "bytes in %2, the encoding the window holds it in, are no %1 text")
        .arg(declared, held);
}

QString PageNotInCharsetMessage(const QString& charset) {
    return FileMessageWords::tr("The page that the script writes is not %1 text").arg(charset);
}

QString BrokenCharacterMessage() {
    return FileMessageWords::tr(
        "The script holds a broken character (a lone surrogate) that no encoding can represent");
}

QString SaveInUtf8Question(qsizetype line, const QString& character, char32_t code,
                           const QString& charset) {
    // Each arg() fills the lowest marker still left, so the calls must stay in the order of the
    // numbers; the last fills both places of %4. The code point is written in capital hexadecimal
    // with at least four digits: 0xE9 becomes 00E9, while 0x1F600 stays 1F600, as padding never
    // shortens.
    return FileMessageWords::tr(
               "Line %1 holds the character \u201C%2\u201D (U+%3), which %4 cannot represent, "
               "so the script cannot be saved in %4.\n\nSave it in UTF-8 instead?")
        .arg(line)
        .arg(character)
        .arg(QString::number(code, 16).toUpper().rightJustified(4, u'0'))
        .arg(charset);
}

QString NoTemplateFormMessage(const ScriptForm& form) {
    // tarnwick-convert's sentence (NoTemplateMessage), with the names joined in the window's words.
    QStringList names;
    // The names keep the order of ScriptForms(), and CanKeepCode alone decides which forms are
    // offered, so the sentence follows when that rule changes.
    for (const ScriptForm& kept : ScriptForms()) {
        if (CanKeepCode(kept)) {
            names.append(QString::fromUtf8(kept.plainName));
        }
    }
    QString joined;
    // The separator goes before each name but the first, and is " or " before the last: three
    // names give "A, B or C", two give "A or B", and one stands alone.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i != 0) {
            joined +=
                i + 1 == names.size() ? FileMessageWords::tr(" or ") : FileMessageWords::tr(", ");
        }
        joined += names[i];
    }
    return FileMessageWords::tr("Only %1 scripts can be kept as templates; this one is %2")
        .arg(joined, QString::fromUtf8(form.plainName));
}

QString NotTextInCharsetMessage(const QString& path, const QString& charset) {
    return FileMessageWords::tr("File \"%1\" is not %2 text").arg(path, charset);
}

QString ReverseRefusalMessage(const ReverseError& error, const QString& excerpt) {
    // An empty excerpt means that the fault lies where the text stops, so there is nothing to
    // quote and the place is named instead. The ellipsis is added only to an excerpt that was cut.
    const QString construct =
        !excerpt.isEmpty() ? excerpt + (error.cut ? QStringLiteral("\u2026") : QString())
                           : (error.atScriptEnd ? FileMessageWords::tr("the end of the script")
                                                : FileMessageWords::tr("the end of the line"));
    QString what;
    // There is no default case, so a kind added to RefusalKind needs its own here; without it the
    // message would end right after the line and column.
    switch (error.kind) {
        case RefusalKind::NotLiteral:
            // With nothing to quote, the usual pattern would read "the end of the line is not a
            // literal", so these two cases have whole sentences of their own.
            what = !excerpt.isEmpty() ? FileMessageWords::tr("%1 is not a literal").arg(construct)
                   : error.atScriptEnd
                       ? FileMessageWords::tr("the script ends before its statement does")
                       : FileMessageWords::tr("the line ends before its statement does");
            break;
        case RefusalKind::UnclosedComment:
            what = FileMessageWords::tr("%1 is not closed").arg(construct);
            break;
        case RefusalKind::UnterminatedString:
            what = FileMessageWords::tr("the string %1 is not closed").arg(construct);
            break;
        case RefusalKind::NoSuchCharacter:
            what = FileMessageWords::tr("%1 names no character that the script's encoding has")
                       .arg(construct);
            break;
        case RefusalKind::BadEscape:
            what = FileMessageWords::tr("%1 is not a valid escape").arg(construct);
            break;
        case RefusalKind::TooLong:
            what = FileMessageWords::tr("%1 is longer than a Java string constant may be")
                       .arg(construct);
            break;
        case RefusalKind::TooDeep:
            what = FileMessageWords::tr("%1 is nested too deeply to be read").arg(construct);
            break;
        case RefusalKind::NotModelled:
            what = FileMessageWords::tr(
                       "%1 runs on the server or changes the output in a way "
                       "the reverse does not read")
                       .arg(construct);
            break;
        case RefusalKind::NotModelledInBrowser:
            what = FileMessageWords::tr(
                       "%1 has a meaning of its own in the browser, which changes the output in "
                       "a way the reverse does not read")
                       .arg(construct);
            break;
        case RefusalKind::WouldNotRun:
            what = FileMessageWords::tr("%1 is an error: the script would not run as written")
                       .arg(construct);
            break;
        case RefusalKind::EncodingUnnamed:
            what = FileMessageWords::tr(
                       "%1 writes text that is not ASCII, and the script does not name the charset "
                       "its server reads and sends it in, so the server's configuration picks its "
                       "bytes: name it (in Jsp as contentType=\"text/html; charset=UTF-8\", with "
                       "charset in "
                       "lowercase)")
                       .arg(construct);
            break;
        case RefusalKind::MarkupInProgram:
            what = FileMessageWords::tr(
                       "%1 is HTML in JavaScript of its own (a .js file, or a script that starts "
                       "with its code), where it is a syntax error: the script would not run as "
                       "written")
                       .arg(construct);
            break;
        case RefusalKind::NoForm:
            // Returns at once, without line and column, because this refusal concerns the script
            // as a whole and not one place in it.
            return FileMessageWords::tr("This is not a script of any of the six forms (%1)")
                .arg(QString::fromStdString(PlainFormNames()));
    }
    // The numbers are made into strings so that all three values fit the single-pass arg(). The
    // refused construct is script text and may well hold something like %2, which must come out
    // unchanged.
    return FileMessageWords::tr("Line %1, column %2: %3")
        .arg(QString::number(error.line), QString::number(error.column), what);
}

QString Utf16ScriptMessage(const QString& name, const QString& form, bool answeredInUtf16) {
    // The position is fixed in the words, since the trouble is how the whole file is saved. The
    // flag chooses between a server that answers in UTF-16, which naming a charset can cure, and
    // one that does not read the script at all, for which only saving in UTF-8 is offered.
    return answeredInUtf16
               ? QStringLiteral(
                     "Line 1, column 1: \"%1\" is saved in UTF-16 and names no charset, so its "
                     "%2 server sends its page in UTF-16, not the UTF-8 the reverse writes: name "
                     "one in the script, or save it in UTF-8")
                     .arg(name, form)
               : QStringLiteral(
                     "Line 1, column 1: \"%1\" is saved in UTF-16, which %2 does not read: it "
                     "finds none of the script's code and prints the bytes as they stand; save "
                     "it in UTF-8")
                     .arg(name, form);
}

QString ScriptNotInGivenEncodingMessage(const QString& name, const QString& charset) {
    return QStringLiteral("\"%1\" is not a script in %2: its bytes are no text in it")
        .arg(name, charset);
}

QString ScriptDeclaresOtherEncodingMessage(const QString& name, const QString& declared,
                                           const QString& given) {
    return QStringLiteral(
               "\"%1\" declares its encoding as %2, which its server reads it in, "
               "not %3")
        .arg(name, declared, given);
}

QString ScriptEncodingUnknownMessage(const QString& name, const QString& found,
                                     const QString& other) {
    return QStringLiteral(
               "\"%1\" writes one page read as %2 and another read as %3, and names "
               "neither: give its encoding with --encoding")
        .arg(name, found, other);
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
    // Only a starting size: a quoted character takes two or more places, and the string grows as
    // needed.
    quoted.reserve(message.size());
    // Writes a backslash and three octal digits with leading zeros, so 27 gives \033 and the
    // largest byte, 255, gives \377. The fixed width keeps a digit that follows in the message
    // from being read as part of the escape.
    const auto octal = [&](unsigned value) {
        quoted += QStringLiteral("\\%1").arg(value, 3, 8, QLatin1Char('0'));
    };
    // Goes by UTF-16 units, not characters; the two halves of a surrogate pair are copied one
    // after the other and so stay together.
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message[i];
        const char16_t code = c.unicode();
        const bool c0 = code < 0x20 || code == 0x7F;
        // A name's byte 0x80-0x9F that is no UTF-8 (kept by PathText) is a C1 control to a
        // terminal that reads 8-bit controls: 0x9B starts a CSI as ESC [ does.
        const bool keptC1 = code >= kKeptByteBase + 0x80 && code <= kKeptByteBase + 0x9F &&
                            !(i > 0 && message[i - 1].isHighSurrogate());
        // The byte itself is written, so a kept 0x9B gives \233. This comes before the next test,
        // which would copy the unit as an ordinary character. A unit that follows a high surrogate
        // is the second half of a real character, not a kept byte, and is left alone.
        if (keptC1) {
            octal(code - kKeptByteBase);
            continue;
        }
        // A backslash counts as ordinary and is not doubled. The result holds none of the
        // characters quoted here, so quoting it again changes nothing.
        if (!c0 && !(code >= 0x80 && code <= 0x9F)) {
            quoted += c;
            continue;
        }
        static constexpr char kNamed[] = "abtnvfr";  // \a (7) to \r (13), as ls writes them
        // The letters stand in the order of the codes, so code 10 takes index 3, the n, and code
        // 13 takes index 6, the r. The other controls go on to the octal form.
        if (code >= 7 && code <= 13) {
            quoted += u'\\';
            quoted += QLatin1Char(kNamed[code - 7]);
            continue;
        }
        // Octal, byte by byte, as ls does: ESC is \033, U+009B (a CSI) \302\233.
        for (const char byte : QString(c).toUtf8()) {
            // Where char is signed, the byte 0xC2 is -62 and would turn into a huge number as
            // unsigned; the cast keeps it at 194, written \302.
            octal(static_cast<unsigned char>(byte));
        }
    }
    return quoted;
}

QString MessageAsShown(const QString& message) {
    // The order matters: a line break at the end first becomes \n, whose last character is a
    // letter and so gets a full stop. The other way round, the raw line break would sort before
    // the stop and get none.
    return WithFullStop(QuotedControls(message));
}

QString WithFullStop(const QString& message) {
    // As the window's error box does: only after a character that sorts after the full stop.
    if (!message.isEmpty() && message.back() > u'.') {
        // The comparison is by code: a letter or digit gets the stop, while a message that ends in
        // a closing quotation mark (0x22) or bracket (0x29) does not, as both sort before the stop
        // (0x2E). The test for empty comes first because back() needs a character to read.
        return message + u'.';
    }
    return message;
}

}  // namespace tarnwick

#pragma once

#include <QString>

#include <cstddef>

#include "conversion/script_reverse.h"

namespace tarnwick {

// The messages of failed file commands, worded as the window shows them. They come without the
// final full stop: whoever shows a message adds it (see WithFullStop). Those the window can show
// are in its Chinese catalogue, and in English wherever none is loaded, as in tarnwick-convert;
// the words "Cannot open file", "Cannot create file", "Stream write error" and "Text exceeds
// memo capacity" are fixed, and only what follows them is translated.

// The C library's description of errnum, without trailing blanks, line breaks or full stops;
// for kChangedWhileRead, that the file changed while it was read.
QString SystemErrorText(int errnum);

// Cannot open file "PATH". <description>
QString CannotOpenFileMessage(const QString& path, int errnum);

// Cannot create file "PATH". <description>
QString CannotCreateFileMessage(const QString& path, int errnum);

// The same for an existing file that may not be written (a read-only one), saying so after a
// refusal (EACCES).
QString ReadOnlyFileMessage(const QString& path, int errnum);

// Stream write error. "NAME": <description>
QString StreamWriteErrorMessage(const QString& name, int errnum);

// After a failed write over the file itself, whose old content was written back.
QString OldContentRestoredMessage(const QString& name, int errnum);

// After a failed write over the file itself, when writing the old content back failed as well.
QString FileMayBeDamagedMessage(const QString& name, int errnum, int restoreErrnum);

// When the old content of a file to be written over cannot be kept aside first.
QString CannotKeepOldContentMessage(const QString& path, int errnum);

// When an input that cannot be read twice cannot be kept aside in the temporary folder.
QString CannotKeepInputMessage(const QString& name, const QString& folder, int errnum);

// For a symbolic link that the kernel's protected_symlinks rule would not follow.
QString RefusedLinkMessage(const QString& path, const QString& link);

// For a file that holds a zero byte.
QString NotTextFileMessage(const QString& path);

// For a file larger than the source editor takes.
QString TextExceedsCapacityMessage();

// For a file that is no text in the charset it was to be read in.
QString NotTextInCharsetMessage(const QString& path, const QString& charset);

// For a UTF-16 file that holds the character U+0000.
QString ZeroCharacterMessage(const QString& path);

// For a file that starts with a UTF-16 byte-order mark but is not well-formed UTF-16.
QString NotUtf16TextMessage(const QString& path);

// For a script that the reverse cannot read without running it: where, and the construct there
// (decoded by the caller), followed by an ellipsis where it goes on.
QString ReverseRefusalMessage(const ReverseError& error, const QString& excerpt);

// A script saved in UTF-16, which the form's engine reads as bytes, or answers in UTF-16.
QString Utf16ScriptMessage(const QString& name, const QString& form, bool answeredInUtf16);

// The encoding given for a script does not read its bytes (or a UTF-16 script's mark).
QString ScriptNotInGivenEncodingMessage(const QString& name, const QString& charset);

// The script names its own encoding, and the one given is another.
QString ScriptDeclaresOtherEncodingMessage(const QString& name, const QString& declared,
                                           const QString& given);

// The script's bytes are text in two encodings that read them to different pages, and
// nothing says which it is in.
QString ScriptEncodingUnknownMessage(const QString& name, const QString& found,
                                     const QString& other);

// Why the window cannot keep a script of this form as a template (tarnwick-convert says the same
// after "--keep-code: ").
QString NoTemplateFormMessage(const ScriptForm& form);

// For a script the converter found shorter at its end than when it was opened.
QString ChangedWhileReadMessage(const QString& name);

// For a script in the window that declares an encoding its bytes, as the window holds them,
// are no text in.
QString ScriptNotInDeclaredCharsetMessage(const QString& declared, const QString& held);

// For a script in the window that the charset of the page imported last cannot hold.
QString ScriptNotInCharsetMessage(const QString& charset);

// For a reversed script whose page is no text in the charset it was read in.
QString PageNotInCharsetMessage(const QString& charset);

// For a script to save that holds a lone surrogate, which no charset can hold.
QString BrokenCharacterMessage();

// Asks whether to save the script in UTF-8, since `charset` cannot hold the character (its
// text and code point) on the line.
QString SaveInUtf8Question(qsizetype line, const QString& character, char32_t code,
                           const QString& charset);

// When the output would be the very file being read (`convert page.html >> page.html`).
QString InputIsOutputMessage(const QString& input, const QString& output);

// For an output named as the standard input (/dev/stdin, /dev/fd/0).
QString StandardInputAsOutputMessage(const QString& path);

// Control characters (C0, DEL, C1) written out as ls writes them (\n, \033), so that a file
// name or a script line in a message cannot move the cursor, retitle or clear the terminal, or
// break the window's message into lines. Bytes kept by PathText stay as they are, but for
// 0x80-0x9F, each a C1 control to a terminal that takes 8-bit controls.
QString QuotedControls(const QString& message);

// The message as both front ends show it: control characters quoted, the full stop added.
QString MessageAsShown(const QString& message);

// The message as it is shown: a full stop is added after a last character that sorts after the
// full stop (so not after ".", "!" or a blank).
QString WithFullStop(const QString& message);

}  // namespace tarnwick

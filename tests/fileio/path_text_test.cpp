#include <gtest/gtest.h>

#include <string>

#include "fileio/path_text.h"

namespace tarnwick {
namespace {

// Every name comes back byte for byte; valid UTF-8 reads as itself.
TEST(PathText, KeepsTheBytesOfAnyName) {
    const struct {
        std::string bytes;
        bool readsAsUtf8;
    } cases[] = {
        {"/tmp/page.js", true},
        {"/tmp/\xe9\xa1\xb5\xe9\x9d\xa2.js", true},  // Chinese
        {"/tmp/\xf0\x9f\x98\x80.js", true},          // outside the BMP
        {"/tmp/\xfe.js", false},                     // never UTF-8
        {"/tmp/\xc0\x80.js", false},                 // overlong
        {"/tmp/\xed\xa0\x80.js", false},             // an encoded surrogate
        {"/tmp/\xe4\xb8", false},                    // cut short
        {"\xd2\xb3\xc3\xe6.js", false},              // GB18030
        {"\xed\xb2\x80", false},                     // what PathText keeps for 0x80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QString text = PathText(c.bytes);
        EXPECT_EQ(MessageBytes(text), c.bytes);
        EXPECT_EQ(text == QString::fromUtf8(c.bytes), c.readsAsUtf8);
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
}

TEST(PathText, LeavesTheRestOfAMessageAsUtf8) {
    const QString message =
        QStringLiteral("Cannot create file \"%1\". 权限不够").arg(PathText("\xfe"));
    EXPECT_EQ(MessageBytes(message),
              "Cannot create file \"\xfe\". \xe6\x9d\x83\xe9\x99\x90\xe4\xb8\x8d\xe5\xa4\x9f");
}

}  // namespace
}  // namespace tarnwick

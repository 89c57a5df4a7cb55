#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tarnwick {

// A file name is bytes, and need not be UTF-8. For messages it becomes text whose valid UTF-8
// reads as usual while each other byte is kept as a lone surrogate U+DC80..U+DCFF, so that
// MessageBytes gives the very bytes of the name back instead of U+FFFD.
QString PathText(std::string_view path);

// Byte b (0x80..0xFF) kept by PathText is U+DC00 + b.
inline constexpr char16_t kKeptByteBase = 0xDC00;

// The message as bytes for a terminal or a log: UTF-8, with the kept bytes of PathText restored.
std::string MessageBytes(const QString& message);

}  // namespace tarnwick

#include "fileio/encoding_detector.h"

#include <QByteArrayView>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::size_t Utf8Length(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Where a character begins that the end of bytes cuts off, or bytes.size().
std::size_t Utf8CutAt(std::string_view bytes) {
    const std::size_t stop = bytes.size() > 3 ? bytes.size() - 3 : 0;
    for (std::size_t at = bytes.size(); at > stop; --at) {
        const auto byte = static_cast<unsigned char>(bytes[at - 1]);
        if ((byte & 0xC0) != 0x80) {
            return Utf8Length(byte) > bytes.size() - (at - 1) ? at - 1 : bytes.size();
        }
    }
    return bytes.size();
}

// Qt checks UTF-8 quickly but only whole; a character cut by the end of a piece waits in `cut`.
bool CheckUtf8(std::string& cut, std::string_view bytes) {
    if (!cut.empty()) {
        const std::size_t length = Utf8Length(static_cast<unsigned char>(cut.front()));
        const std::size_t take = std::min(length - cut.size(), bytes.size());
        cut.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (cut.size() < length) {
            return true;
        }
        if (!QByteArrayView(cut).isValidUtf8()) {
            return false;
        }
        cut.clear();
    }
    const std::size_t end = Utf8CutAt(bytes);
    cut.assign(bytes.substr(end));
    return QByteArrayView(bytes.data(), static_cast<qsizetype>(end)).isValidUtf8();
}

constexpr int kInvalid = -1;
constexpr int kCutOff = -2;

// Four-byte sequences count up from 0x81 0x30 0x81 0x30; these ranges hold characters.
constexpr long kLastBmpIndex = 39419;              // 0x84 0x31 0xA4 0x39
constexpr long kFirstSupplementaryIndex = 189000;  // 0x90 0x30 0x81 0x30
constexpr long kLastSupplementaryIndex = 1237575;  // 0xE3 0x32 0x9A 0x35

bool InRange(unsigned byte, unsigned low, unsigned high) {
    return byte >= low && byte <= high;
}

// The length of the GB18030 character that text starts with (not empty), kInvalid, or kCutOff
// when text ends inside a character that may yet be valid. Qt has no check of its own and
// its decoder reads whole texts; this follows what that decoder (ICU's) accepts.
int Gb18030Length(std::string_view text) {
    auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned first = at(0);
    if (first < 0x80) {
        return 1;
    }
    if (!InRange(first, 0x81, 0xFE)) {
        return kInvalid;
    }
    if (text.size() < 2) {
        return kCutOff;
    }
    const unsigned second = at(1);
    if (InRange(second, 0x40, 0x7E) || InRange(second, 0x80, 0xFE)) {
        return 2;
    }
    if (!InRange(second, 0x30, 0x39)) {
        return kInvalid;
    }
    if (text.size() < 3) {
        return kCutOff;
    }
    const unsigned third = at(2);
    if (!InRange(third, 0x81, 0xFE)) {
        return kInvalid;
    }
    if (text.size() < 4) {
        return kCutOff;
    }
    const unsigned fourth = at(3);
    if (!InRange(fourth, 0x30, 0x39)) {
        return kInvalid;
    }
    const long index =
        ((static_cast<long>(first - 0x81) * 10 + (second - 0x30)) * 126 + (third - 0x81)) * 10 +
        (fourth - 0x30);
    return index <= kLastBmpIndex ||
                   (index >= kFirstSupplementaryIndex && index <= kLastSupplementaryIndex)
               ? 4
               : kInvalid;
}

bool CheckGb18030(std::string& cut, std::string_view bytes) {
    if (!cut.empty()) {
        const std::size_t had = cut.size();
        cut.append(bytes.substr(0, 4 - had));
        const int length = Gb18030Length(cut);
        if (length == kInvalid) {
            return false;
        }
        if (length == kCutOff) {
            return true;  // the piece was shorter than the rest of the character
        }
        bytes.remove_prefix(static_cast<std::size_t>(length) - had);
        cut.clear();
    }
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Markup is mostly ASCII: eight bytes at a time while no high bit is set.
        std::uint64_t word;
        if (bytes.size() - at >= 8 &&
            (std::memcpy(&word, bytes.data() + at, 8), (word & 0x8080808080808080) == 0)) {
            at += 8;
            continue;
        }
        const int length = Gb18030Length(bytes.substr(at));
        if (length == kInvalid) {
            return false;
        }
        if (length == kCutOff) {
            cut.assign(bytes.substr(at));
            return true;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

bool EncodingDetector::Feed(std::string_view bytes) {
    if (started_) {
        return Check(bytes);
    }
    if (head_.size() + bytes.size() < kUtf8Mark.size()) {
        head_.append(bytes);
        return true;
    }
    const std::size_t had = head_.size();
    head_.append(bytes.substr(0, kUtf8Mark.size() - had));
    Start(head_);
    bytes.remove_prefix(kUtf8Mark.size() - had);
    const std::string head = std::move(head_);
    return Check(head) && Check(bytes);
}

void EncodingDetector::Start(std::string_view first) {
    started_ = true;
    if (first.starts_with(kUtf16LeMark) || first.starts_with(kUtf16BeMark)) {
        utf16_.emplace(first.starts_with(kUtf16LeMark) ? std::endian::little : std::endian::big);
        markLeft_ = kUtf16LeMark.size();
    }
    utf8Mark_ = first.starts_with(kUtf8Mark);
}

bool EncodingDetector::Check(std::string_view bytes) {
    if (utf16_) {
        const std::size_t skip = std::min(markLeft_, bytes.size());
        markLeft_ -= skip;
        return utf16_->Feed(bytes.substr(skip), nullptr);
    }
    if (zeroByte_ || std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
        zeroByte_ = true;
        return false;
    }
    utf8_ = utf8_ && CheckUtf8(utf8Cut_, bytes);
    gb18030_ = gb18030_ && CheckGb18030(gb18030Cut_, bytes);
    return true;
}

FileResult<TextEncoding> EncodingDetector::Finish(const QString& name) {
    if (!started_) {
        Start(head_);
        const std::string head = std::move(head_);
        Check(head);
    }
    if (utf16_) {
        if (!utf16_->Finish()) {
            return Failure(utf16_->fault() == Utf16Transcoder::Fault::ZeroCharacter
                               ? ZeroCharacterMessage(name)
                               : NotUtf16TextMessage(name));
        }
        return TextEncoding{
            utf16_->Order() == std::endian::little ? Charset::Utf16Le : Charset::Utf16Be, false};
    }
    if (zeroByte_) {
        return Failure(NotTextFileMessage(name));
    }
    if (utf8_ && utf8Cut_.empty()) {
        return TextEncoding{Charset::Utf8, utf8Mark_};
    }
    if (gb18030_ && gb18030Cut_.empty()) {
        return TextEncoding{Charset::Gb18030, false};
    }
    return TextEncoding{Charset::Windows1252, false};
}

}  // namespace tarnwick

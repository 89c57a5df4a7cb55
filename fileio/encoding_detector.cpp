/*
 * Settles a text's encoding while its pieces stream past in order. The detector holds back the
 * first bytes until a mark can be recognised, then sends everything either to a UTF-16 transcoder
 * or to a TextChecker, which tests UTF-8 and GB18030 side by side. Finish must come last, as it
 * also handles texts too short to have been started and turns the collected state into an answer.
 */
#include "fileio/encoding_detector.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "conversion/codec.h"
#include "conversion/text_check.h"
#include "fileio/file_messages.h"

namespace tarnwick {
namespace {

// A character cut by the end of a piece waits in `cut` for the next one; the rest is checked at
// the scanner's speed.
bool CheckUtf8Pieces(std::string& cut, std::string_view bytes) {
    if (!cut.empty()) {
        const std::size_t length = Utf8AnnouncedLength(static_cast<unsigned char>(cut.front()));
        // When E4 BD waits and the next piece starts with A0, the announced length is 3 and one
        // byte is taken.
        const std::size_t take = std::min(length - cut.size(), bytes.size());
        cut.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        if (cut.size() < length) {
            return true;
        }
        if (WellFormedUtf8Length(cut) != cut.size()) {
            return false;
        }
        cut.clear();
    }
    const TextCheck checked = CheckUtf8(bytes);
    cut.assign(bytes.substr(checked.cut));
    return checked.valid;
}

// Qt has no check of GB18030 of its own and its decoder reads whole texts; this follows what
// that decoder (ICU's) accepts.
int Gb18030CharacterLength(std::string_view text) {
    const int length = Gb18030Length(text);
    return length == 4 && !Gb18030FourBytesMapped(text) ? kGb18030Invalid : length;
}

bool CheckGb18030Pieces(std::string& cut, std::string_view bytes) {
    if (!cut.empty()) {
        const std::size_t had = cut.size();
        // The first byte does not tell a pair from a four-byte form, so up to four bytes are
        // gathered, perhaps more than the character needs.
        cut.append(bytes.substr(0, 4 - had));
        const int length = Gb18030CharacterLength(cut);
        if (length == kGb18030Invalid) {
            return false;
        }
        if (length == kGb18030CutOff) {
            return true;  // the piece was shorter than the rest of the character
        }
        // Removes only the bytes that finished the character: with 81 waiting and D2 41 42
        // arriving, the length is 2, one byte goes, and 41 is checked with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(length) - had);
        cut.clear();
    }
    const TextCheck checked = CheckGb18030(bytes);
    cut.assign(bytes.substr(checked.cut));
    return checked.valid;
}

}  // namespace

bool TextChecker::Feed(std::string_view bytes) {
    if (zeroByte_ || std::memchr(bytes.data(), 0, bytes.size()) != nullptr) {
        zeroByte_ = true;
        return false;
    }
    // A charset once ruled out is not checked again, and its verdict cannot return to true.
    utf8_ = utf8_ && CheckUtf8Pieces(utf8Cut_, bytes);
    gb18030_ = gb18030_ && CheckGb18030Pieces(gb18030Cut_, bytes);
    return true;
}

void TextChecker::Absorb(const TextChecker& after) {
    zeroByte_ = zeroByte_ || after.zeroByte_;
    // The later bytes were checked from a character start of their own, so a character still
    // waiting here can no longer be finished and counts as a fault. Their own cut is taken over,
    // so that feeding can go on.
    utf8_ = utf8_ && utf8Cut_.empty() && after.utf8_;
    utf8Cut_ = after.utf8Cut_;
    gb18030_ = gb18030_ && gb18030Cut_.empty() && after.gb18030_;
    gb18030Cut_ = after.gb18030Cut_;
}

bool EncodingDetector::Feed(std::string_view bytes) {
    if (started_) {
        return Check(bytes);
    }
    if (head_.size() + bytes.size() < kUtf8Mark.size()) {
        head_.append(bytes);
        return true;
    }
    const std::size_t had = head_.size();
    // If EF came alone and BB BF 41 follows, two bytes complete the head and 41 is left for the
    // second check.
    head_.append(bytes.substr(0, kUtf8Mark.size() - had));
    Start(head_);
    bytes.remove_prefix(kUtf8Mark.size() - had);
    const std::string head = std::move(head_);
    return Check(head) && Check(bytes);
}

void EncodingDetector::Start(std::string_view first) {
    started_ = true;
    if (const std::optional<std::endian> order = Utf16MarkOrder(first)) {
        utf16_.emplace(*order);
        markLeft_ = kUtf16LeMark.size();
    }
    // Only remembered for the answer: the mark's bytes still pass through the checks, and a later
    // fault can rule out UTF-8.
    utf8Mark_ = first.starts_with(kUtf8Mark);
}

bool EncodingDetector::Check(std::string_view bytes) {
    if (utf16_) {
        const std::size_t skip = std::min(markLeft_, bytes.size());
        markLeft_ -= skip;
        // No output is passed, since only the transcoder's verdict is wanted.
        return utf16_->Feed(bytes.substr(skip), nullptr);
    }
    return checks_.Feed(bytes);
}

TextEncoding EncodingDetector::Leaning() const {
    if (utf16_) {
        return TextEncoding{
            utf16_->Order() == std::endian::little ? Charset::Utf16Le : Charset::Utf16Be, false};
    }
    if (checks_.MayBeUtf8()) {
        return TextEncoding{Charset::Utf8, utf8Mark_};
    }
    return TextEncoding{checks_.MayBeGb18030() ? Charset::Gb18030 : Charset::Windows1252, false};
}

FileResult<TextEncoding> EncodingDetector::Finish(const QString& name) {
    if (!started_) {
        // Reached with fewer than three bytes: FF FE alone is still recognised as UTF-16, and an
        // empty text comes out as UTF-8. The result of Check can be ignored because the state it
        // leaves is examined below.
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
    if (checks_.ZeroByte()) {
        return Failure(NotTextFileMessage(name));
    }
    // Must precede GB18030, since the same bytes can be valid in both. A text ending in a lone E4
    // BD fails here, but the two bytes form a GB18030 pair.
    if (checks_.Utf8()) {
        return TextEncoding{Charset::Utf8, utf8Mark_};
    }
    if (checks_.Gb18030()) {
        return TextEncoding{Charset::Gb18030, false};
    }
    return TextEncoding{Charset::Windows1252, false};
}

}  // namespace tarnwick

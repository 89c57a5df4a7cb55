#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// UTF-16 text after its byte-order mark, fed in pieces of any size, written out as UTF-8. Qt's
// decoder lets a lone surrogate and an odd last byte through without an error, and such a file
// must be refused rather than changed, so each unit is checked here.
class Utf16Transcoder {
  public:
    enum class Fault { None, ZeroCharacter, Malformed };

    explicit Utf16Transcoder(std::endian order) : bigEndian_(order == std::endian::big) {}

    // Appends the UTF-8 of the characters completed so far to `out`, or only checks them when
    // `out` is null. False from the first fault on.
    bool Feed(std::string_view bytes, std::string* out);
    // After the last piece: false when the text ends inside a character.
    bool Finish();

    Fault fault() const { return fault_; }
    std::endian Order() const { return bigEndian_ ? std::endian::big : std::endian::little; }

  private:
    bool Unit(std::uint16_t unit, std::string* out);

    bool bigEndian_;
    int cutByte_ = -1;  // the first byte of a unit that the end of a piece cut in two
    std::uint16_t highSurrogate_ = 0;
    Fault fault_ = Fault::None;
};

}  // namespace tarnwick

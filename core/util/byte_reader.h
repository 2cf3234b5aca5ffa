#pragma once
// Bounds-checked reading of fields from received bytes.  Every field taken
// from a reply, datagram, record or file goes through a ByteReader: a read past
// the end yields std::nullopt (and poisons the reader) instead of touching
// memory that is not there.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mvr::util {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
    std::size_t position() const { return pos_; }
    // False once any read has run past the end.
    bool ok() const { return ok_; }

    std::optional<std::uint8_t> u8() {
        if (!need(1)) return std::nullopt;
        return data_[pos_++];
    }
    // Big-endian, as the controller sends its numbers.
    std::optional<std::uint16_t> u16be() {
        if (!need(2)) return std::nullopt;
        const std::uint16_t v = static_cast<std::uint16_t>(data_[pos_] << 8 | data_[pos_ + 1]);
        pos_ += 2;
        return v;
    }
    std::optional<std::uint32_t> u32be() {
        if (!need(4)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | data_[pos_ + i];
        pos_ += 4;
        return v;
    }
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
        if (!need(n)) return std::nullopt;
        auto s = data_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    bool skip(std::size_t n) {
        if (!need(n)) return false;
        pos_ += n;
        return true;
    }

private:
    bool need(std::size_t n) {
        if (!ok_ || data_.size() - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Byte at index i, or std::nullopt when i is outside the data.
inline std::optional<std::uint8_t> byteAt(std::span<const std::uint8_t> data, std::size_t i) {
    if (i >= data.size()) return std::nullopt;
    return data[i];
}

}  // namespace mvr::util

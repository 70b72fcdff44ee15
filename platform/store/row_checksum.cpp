#include "platform/store/row_checksum.h"

#include <sqlite3.h>
#include <zlib.h>

#include <array>
#include <bit>

namespace store::detail {

namespace {

// Little-endian on every machine, so a file moved between machines keeps its sums.
void putInt(std::array<unsigned char, 8>& out, uint64_t v) {
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uLong add(uLong crc, const void* data, size_t size) {
    // zlib reads a null buffer as "start again", and SQLite gives one for an empty value.
    if (size == 0) return crc;
    return crc32_z(crc, static_cast<const Bytef*>(data), size);
}

uLong addInt(uLong crc, uint64_t v) {
    std::array<unsigned char, 8> bytes;
    putInt(bytes, v);
    return add(crc, bytes.data(), bytes.size());
}

} // namespace

uint32_t rowChecksum(std::string_view key, int64_t kind, const DiskValue& value) {
    uLong crc = crc32_z(0, nullptr, 0);
    crc = addInt(crc, key.size());
    crc = add(crc, key.data(), key.size());
    crc = addInt(crc, static_cast<uint64_t>(kind));
    crc = addInt(crc, static_cast<uint64_t>(value.type));
    switch (value.type) {
    case SQLITE_INTEGER: crc = addInt(crc, static_cast<uint64_t>(value.integer)); break;
    case SQLITE_FLOAT: crc = addInt(crc, std::bit_cast<uint64_t>(value.real)); break;
    case SQLITE_TEXT:
    case SQLITE_BLOB:
        crc = addInt(crc, value.bytes.size());
        crc = add(crc, value.bytes.data(), value.bytes.size());
        break;
    default: break;
    }
    return static_cast<uint32_t>(crc);
}

} // namespace store::detail

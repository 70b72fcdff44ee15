#pragma once
// A checksum per stored row, so that a damaged value is noticed instead of read as another.
// SQLite checks the structure of its pages but not the bytes of the values in them.
#include <cstdint>
#include <string_view>

namespace store::detail {

// A value as SQLite stores it: `type` is SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT,
// SQLITE_BLOB or SQLITE_NULL, and names which of the other members holds it.
struct DiskValue {
    int type = 0;
    int64_t integer = 0;
    double real = 0.0;
    std::string_view bytes;
};

// CRC-32 of the key, the kind and the value with their lengths and types, so that every
// single-bit change, and any change moving bytes between the three, gives another sum.
uint32_t rowChecksum(std::string_view key, int64_t kind, const DiskValue& value);

} // namespace store::detail

/*
 * Rebuilds rows from an SQLite file by scanning its pages in number order instead of descending
 * its trees, so a broken parent page does not hide its children. FileImage loads the database and
 * its WAL into memory, settles page size and page count, and answers which bytes are the current
 * version of a page. For each index page not on the free list, the scan gathers each cell's
 * payload, overflow pages included, splits it into columns and passes the row to the callback.
 * Lengths and page numbers come from a possibly damaged file, so they are bounded before use and a
 * bad cell is skipped alone.
 */
#include "platform/store/page_reader.h"

#include <sqlite3.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace store::detail {

namespace {

// A WITHOUT ROWID table is stored as an index b-tree, so its rows sit in index pages. Interior
// pages count too: their cells hold rows that no leaf repeats.
constexpr uint8_t kIndexInterior = 0x02;
constexpr uint8_t kIndexLeaf = 0x0A;

// A file that cannot be opened reads as an empty string, so a missing WAL needs no special case.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t be(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
    return v;
}

bool validPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// A bounded view of bytes; every read checks it stays inside.
struct Bytes {
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// SQLite's variable-length integer: 1 to 9 bytes, big-endian, 7 bits a byte but the ninth.
bool readVarint(Bytes b, size_t& at, uint64_t& out) {
    out = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= b.size) return false;
        const unsigned char c = b.data[at++];
        if (i == 8) {
            out = out << 8 | c;
            return true;
        }
        out = out << 7 | (c & 0x7f);
        if (!(c & 0x80)) return true;
    }
    return true;
}

class FileImage {
public:
    // The order matters: overlayWal compares and steps by pageSize_, and page() needs the page
    // count and WAL map that overlayWal settles.
    explicit FileImage(const std::filesystem::path& path) : main_(readAll(path)) {
        if (main_.size() >= 100) {
            const auto* header = reinterpret_cast<const unsigned char*>(main_.data());
            uint32_t size = be(header + 16, 2);
            // The field has two bytes and cannot hold 65536, so the format writes 1 for it.
            if (size == 1) size = 65536;
            if (validPageSize(size)) pageSize_ = size;
            reserved_ = header[20];
            textIsUtf8_ = be(header + 56, 4) <= 1; // 0 on a file whose header never got that far
        }
        // The division drops a partial page at the end of a truncated file.
        pageCount_ = static_cast<uint32_t>(main_.size() / pageSize_);
        overlayWal(readAll(std::filesystem::path(path.string() + "-wal")));
        // Page 1 may be the WAL's; the free list and the encoding are read from whichever is newer.
        if (const unsigned char* first = page(1)) {
            textIsUtf8_ = be(first + 56, 4) <= 1;
            readFreeList(be(first + 32, 4));
        }
    }

    uint32_t pageSize() const { return pageSize_; }
    uint32_t usable() const { return pageSize_ > reserved_ ? pageSize_ - reserved_ : 0; }
    uint32_t pageCount() const { return pageCount_; }
    bool textIsUtf8() const { return textIsUtf8_; }
    bool free(uint32_t number) const { return free_.contains(number); }

    // Page numbers start at 1, and a WAL copy wins over the main file's. Returns null for a page
    // outside the database or not wholly in the main file; the count may come from the WAL and
    // exceed what the main file holds. The pointer lives as long as this object.
    const unsigned char* page(uint32_t number) const {
        if (number == 0 || number > pageCount_) return nullptr;
        if (auto it = walPages_.find(number); it != walPages_.end())
            return reinterpret_cast<const unsigned char*>(wal_.data() + it->second);
        const size_t offset = size_t(number - 1) * pageSize_;
        if (offset + pageSize_ > main_.size()) return nullptr;
        return reinterpret_cast<const unsigned char*>(main_.data() + offset);
    }

private:
    // The latest committed frame of each page, up to the last commit whose frames carry the
    // WAL's own salt; frames of an earlier WAL generation or an unfinished commit are ignored.
    void overlayWal(std::string wal) {
        constexpr size_t kHeader = 32, kFrameHeader = 24;
        if (wal.size() < kHeader) return;
        const auto* h = reinterpret_cast<const unsigned char*>(wal.data());
        const uint32_t magic = be(h, 4);
        if ((magic & 0xfffffffe) != 0x377f0682 || be(h + 8, 4) != pageSize_) return;
        // Frames wait in pending until a commit frame arrives. If page 5 is written twice before a
        // commit, the later offset replaces the earlier one; frames after the last commit never
        // reach committed.
        std::unordered_map<uint32_t, size_t> pending, committed;
        uint32_t committedPages = 0;
        for (size_t at = kHeader; at + kFrameHeader + pageSize_ <= wal.size(); at += kFrameHeader + pageSize_) {
            const auto* f = h + at;
            if (be(f + 8, 4) != be(h + 16, 4) || be(f + 12, 4) != be(h + 20, 4)) break;
            const uint32_t number = be(f, 4);
            if (number == 0) break;
            pending[number] = at + kFrameHeader;
            // This field is nonzero only on a commit frame, where it gives the database's size in
            // pages.
            if (const uint32_t pagesAfterCommit = be(f + 4, 4); pagesAfterCommit != 0) {
                for (const auto& [n, offset] : pending) committed[n] = offset;
                pending.clear();
                committedPages = pagesAfterCommit;
            }
        }
        if (committed.empty()) return;
        wal_ = std::move(wal);
        walPages_ = std::move(committed);
        pageCount_ = committedPages;
    }

    void readFreeList(uint32_t trunk) {
        // Every trunk is a page of the file, so a loop in a damaged list ends within pageCount_ steps.
        for (uint32_t steps = 0; trunk != 0 && steps < pageCount_; ++steps) {
            const unsigned char* p = page(trunk);
            // A page already in the set means the list loops, so the walk stops there.
            if (!p || !free_.insert(trunk).second) return;
            const uint32_t leaves = be(p + 4, 4);
            // A trunk holds the next trunk's number, a leaf count, then the leaf numbers. The
            // second condition keeps a damaged count from reading past the page.
            for (uint32_t i = 0; i < leaves && 8 + 4 * (i + 1) <= usable(); ++i) free_.insert(be(p + 8 + 4 * i, 4));
            trunk = be(p, 4);
        }
    }

    std::string main_, wal_;
    // Offsets into wal_, not pointers, so they stay right when the string is moved into place.
    std::unordered_map<uint32_t, size_t> walPages_;
    std::unordered_set<uint32_t> free_;
    uint32_t pageSize_ = 4096;
    uint32_t reserved_ = 0;
    uint32_t pageCount_ = 0;
    bool textIsUtf8_ = true;
};

// The payload of the cell at `offset` of an index page, following its overflow pages.
bool cellPayload(const FileImage& file, const unsigned char* page, size_t offset, bool interior, std::string& payload) {
    const Bytes bytes{page, file.usable()};
    // An interior cell begins with the 4-byte number of its left child page.
    size_t at = offset + (interior ? 4 : 0);
    uint64_t size = 0;
    // A payload cannot be larger than the whole database, so a damaged length fails here before
    // memory is claimed for it.
    if (!readVarint(bytes, at, size) || size > uint64_t(file.pageCount()) * file.usable()) return false;
    // How much of an index cell's payload stays on its page.
    const uint64_t u = file.usable();
    const uint64_t maxLocal = (u - 12) * 64 / 255 - 23, minLocal = (u - 12) * 32 / 255 - 23;
    uint64_t local = size;
    if (size > maxLocal) {
        // With 4096 usable bytes, maxLocal is 1002 and minLocal 489. A payload of 5000 gives k =
        // 489 + 4511 % 4092 = 908, which stays local and leaves exactly one full overflow page. A
        // payload of 2000 gives k = 2000, too large, so 489 bytes stay.
        const uint64_t k = minLocal + (size - minLocal) % (u - 4);
        local = k <= maxLocal ? k : minLocal;
    }
    if (at + local > bytes.size) return false;
    payload.assign(reinterpret_cast<const char*>(page + at), local);
    if (local == size) return true;
    if (at + local + 4 > bytes.size) return false;
    uint32_t next = be(page + at + local, 4);
    for (uint32_t steps = 0; payload.size() < size; ++steps) {
        const unsigned char* overflow = file.page(next);
        // The step limit ends a chain that loops back on itself.
        if (!overflow || steps >= file.pageCount()) return false;
        const size_t take = std::min<uint64_t>(u - 4, size - payload.size());
        payload.append(reinterpret_cast<const char*>(overflow + 4), take);
        next = be(overflow, 4);
    }
    return true;
}

// Splits a record into its columns; false unless it is one of three or four columns that
// lie wholly inside it.
bool parseRecord(const std::string& payload, RawRow& row) {
    const Bytes bytes{reinterpret_cast<const unsigned char*>(payload.data()), payload.size()};
    size_t at = 0;
    uint64_t headerSize = 0;
    if (!readVarint(bytes, at, headerSize) || headerSize > payload.size()) return false;
    // The header size counts its own varint, so the column data starts right at that offset.
    size_t body = headerSize;
    int columns = 0;
    // Clears what the previous cell left, as the caller reuses one row.
    row = {};
    while (at < headerSize) {
        uint64_t type = 0;
        if (columns == 4 || !readVarint(bytes, at, type)) return false;
        DiskValue& v = row[columns++];
        static constexpr int kIntBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 0) {
            v.type = SQLITE_NULL;
        } else if (type <= 6) {
            const int n = kIntBytes[type];
            if (body + n > payload.size()) return false;
            uint64_t u = 0;
            for (int i = 0; i < n; ++i) u = u << 8 | bytes.data[body + i];
            // One byte 0xFF reads as 255 with its top bit set and becomes -1. Eight bytes need no
            // extension, and shifting by 64 would be undefined.
            if (n < 8 && (u >> (n * 8 - 1))) u |= ~uint64_t(0) << (n * 8); // sign extension
            v.type = SQLITE_INTEGER;
            v.integer = static_cast<int64_t>(u);
            body += n;
        } else if (type == 7) {
            if (body + 8 > payload.size()) return false;
            uint64_t u = 0;
            for (int i = 0; i < 8; ++i) u = u << 8 | bytes.data[body + i];
            v.type = SQLITE_FLOAT;
            v.real = std::bit_cast<double>(u);
            body += 8;
        } else if (type == 8 || type == 9) {
            // These two types are the constants 0 and 1 and take no bytes in the body.
            v.type = SQLITE_INTEGER;
            v.integer = type == 9;
        } else if (type >= 12) {
            // Type 23 gives (23 - 12) / 2 = 5 bytes and is odd, so it is text; type 22 is a blob
            // of the same length.
            const uint64_t n = (type - 12) / 2;
            if (body + n > payload.size()) return false;
            v.type = type % 2 ? SQLITE_TEXT : SQLITE_BLOB;
            // A view into payload, valid until the next cell overwrites that string.
            v.bytes = std::string_view(payload).substr(body, n);
            body += n;
        } else {
            return false; // 10 and 11 are reserved
        }
    }
    if (columns == 3) row[3].type = SQLITE_NULL; // a column added later reads as NULL
    return columns >= 3;
}

} // namespace

void forEachRawRow(const std::filesystem::path& path, const std::function<void(const RawRow&)>& visit) {
    const FileImage file(path);
    // Text is handed on as raw bytes, so a UTF-16 file gives no rows. The size floor also keeps
    // the unsigned subtractions in cellPayload from wrapping.
    if (!file.textIsUtf8() || file.usable() < 480) return;
    std::string payload;
    RawRow row;
    for (uint32_t number = 1; number <= file.pageCount(); ++number) {
        const unsigned char* page = file.page(number);
        // Free pages may still hold old rows, which would come back as if current.
        if (!page || file.free(number)) continue;
        // Page 1 starts with the 100-byte file header, yet its cell offsets still count from the
        // start of the page.
        const size_t header = number == 1 ? 100 : 0;
        const uint8_t type = page[header];
        if (type != kIndexLeaf && type != kIndexInterior) continue;
        const bool interior = type == kIndexInterior;
        const uint32_t cells = be(page + header + 3, 2);
        const size_t pointers = header + (interior ? 12 : 8);
        for (uint32_t i = 0; i < cells && pointers + 2 * (i + 1) <= file.usable(); ++i) {
            const size_t offset = be(page + pointers + 2 * i, 2);
            // A cell cannot begin before the pointer array or past the usable bytes; only this
            // cell is dropped, and the rest of the page is still read.
            if (offset < pointers || offset >= file.usable()) continue;
            if (cellPayload(file, page, offset, interior, payload) && parseRecord(payload, row)) visit(row);
        }
    }
}

} // namespace store::detail

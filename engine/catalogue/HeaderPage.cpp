#include "catalogue/HeaderPage.h"
#include "odslift/Versions.h"
#include "platform/Platform.h"

#include <algorithm>

namespace odslift {
namespace {

// The little-endian 16-bit value at `at`, as the on-disk structure stores its numbers.
unsigned U16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// The first `size` bytes of `path` when they are a header page (page type 1).
std::optional<std::string> HeaderPage(const std::string& path, std::size_t size) {
    auto head = platform::ReadFilePart(path, 0, size);
    if (!head || head->size() < size || (*head)[0] != 1)
        return std::nullopt;
    return head;
}

} // namespace

std::optional<bool> MarkedReadOnly(const std::string& path) {
    const auto head = HeaderPage(path, 64);
    if (!head)
        return std::nullopt;
    const unsigned major = U16(*head, 18) & 0x7FFF;
    const unsigned flags = U16(*head, 42);
    for (const auto& g : Generations)
        if (g.odsMajor == static_cast<int>(major))
            return (flags & g.readOnlyFlag) != 0;
    return std::nullopt;
}

DatabaseFiles FilesOfDatabase(const std::string& path) {
    DatabaseFiles files;
    const auto head = HeaderPage(path, 1024);
    if (!head)
        return files;
    const auto& h = *head;
    const std::size_t pageSize = U16(h, 16);
    if ((U16(h, 18) & 0x7FFF) != 13 || pageSize < 1024 || pageSize > 65536 || pageSize % 1024)
        return files;
    const unsigned flags = U16(h, 42);
    files.isShadow = (flags & 0x1) != 0;
    files.backupLocked = (flags & 0xC00) != 0; // stalled (nbackup -L) or merging its delta
    // The header's clumplets from byte 128 on: a tag, a length, the data; tag 2 names a
    // continuation file, tag 6 a delta file of nbackup's.
    for (std::size_t at = 128; at + 2 <= h.size() && h[at] != 0;) {
        const auto tag = static_cast<unsigned char>(h[at]);
        const std::size_t length = static_cast<unsigned char>(h[at + 1]);
        if (at + 2 + length > h.size())
            break;
        if (tag == 2)
            files.continuation.push_back(h.substr(at + 2, length));
        if (tag == 6)
            files.backupLocked = true;
        at += 2 + length;
    }
    // The data pages (type 5) of relation 10, each with its count of record slots and their
    // lengths; a slot of some length is a row (or a deleted one not yet collected: the same
    // answer, to be safe).
    constexpr std::size_t Chunk = 1 << 20;
    const std::size_t chunk = Chunk - Chunk % pageSize;
    for (long long at = 0;; at += static_cast<long long>(chunk)) {
        const auto part = platform::ReadFilePart(path, at, chunk);
        if (!part)
            break;
        for (std::size_t p = 0; p + pageSize <= part->size(); p += pageSize) {
            const std::string& d = *part;
            if (d[p] != 5 || U16(d, p + 20) != 10)
                continue;
            const std::size_t slots = std::min<std::size_t>(U16(d, p + 22), (pageSize - 24) / 4);
            for (std::size_t s = 0; s < slots; ++s)
                files.filesListed |= U16(d, p + 24 + 4 * s + 2) != 0;
        }
        if (part->size() < chunk)
            break;
    }
    files.read = true;
    return files;
}

} // namespace odslift

#include "exchange/receipt/repeatwatch.h"

#include <algorithm>

namespace vx {

namespace {

// FNV-1a, 64 bits.
constexpr std::uint64_t kOffset = 14695981039346656037ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

std::uint64_t mix(std::uint64_t digest, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= static_cast<unsigned char>(bytes[i]);
        digest *= kPrime;
    }
    return digest;
}

}  // namespace

RepeatWatch::RepeatWatch(std::vector<int> columns) : row_(columns.size()) {
    const int last = columns.empty() ? -1 : *std::max_element(columns.begin(), columns.end());
    slotOf_.assign(size_t(last + 1), -1);
    for (size_t slot = 0; slot < columns.size(); ++slot) slotOf_[size_t(columns[slot])] = int(slot);
}

void RepeatWatch::value(int column, const char* text, int size) {
    if (repeated_ || column < 0 || column >= int(slotOf_.size()) || slotOf_[size_t(column)] < 0)
        return;
    row_[size_t(slotOf_[size_t(column)])].assign(text, size_t(size));
}

void RepeatWatch::endRow() {
    if (repeated_) return;
    // Each value with its length before it, so that no two rows' values run
    // together into one digest.
    std::uint64_t digest = kOffset;
    for (const std::string& value : row_) {
        const std::uint64_t size = value.size();
        digest = mix(digest, reinterpret_cast<const char*>(&size), sizeof size);
        digest = mix(digest, value.data(), value.size());
    }
    repeated_ = !seen_.insert(digest).second;
}

}  // namespace vx

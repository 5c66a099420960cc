/*
 * Hashes each watched value with 64-bit FNV-1a, folds a row's value digests into one row digest,
 * and at the end sorts the row digests to look for two equal ones.
 */
#include "exchange/receipt/repeatwatch.h"

#include <algorithm>

namespace vx {

namespace {

// FNV-1a, 64 bits.
constexpr std::uint64_t kOffset = 14695981039346656037ULL;
constexpr std::uint64_t kPrime = 1099511628211ULL;

std::uint64_t mix(std::uint64_t digest, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        digest ^= bytes[i];
        digest *= kPrime;
    }
    return digest;
}

}  // namespace

RepeatWatch::RepeatWatch(std::vector<int> columns) : row_(columns.size(), kOffset) {
    const int last = columns.empty() ? -1 : *std::max_element(columns.begin(), columns.end());
    // slotOf_ covers positions up to the largest watched one. With no columns it stays empty and
    // every value is ignored.
    slotOf_.assign(size_t(last + 1), -1);
    for (size_t slot = 0; slot < columns.size(); ++slot) slotOf_[size_t(columns[slot])] = int(slot);
}

void RepeatWatch::value(int column, const char* text, int size) {
    if (column < 0 || column >= int(slotOf_.size()) || slotOf_[size_t(column)] < 0) return;
    // The length first, so that no two rows' values run together.
    const std::uint64_t length = std::uint64_t(size);
    row_[size_t(slotOf_[size_t(column)])] =
        mix(mix(kOffset, &length, sizeof length), text, size_t(size));
}

void RepeatWatch::endRow() {
    // The slot digests are hashed in slot order, so the order in which values arrive does not
    // matter. The slots are then reset for the next row.
    rows_.push_back(mix(kOffset, row_.data(), row_.size() * sizeof(std::uint64_t)));
    std::fill(row_.begin(), row_.end(), kOffset);
}

bool RepeatWatch::repeated() {
    std::sort(rows_.begin(), rows_.end());
    return std::adjacent_find(rows_.begin(), rows_.end()) != rows_.end();
}

}  // namespace vx

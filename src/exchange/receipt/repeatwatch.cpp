#include "exchange/receipt/repeatwatch.h"

#include <algorithm>

namespace vx {

RepeatWatch::RepeatWatch(std::vector<int> columns) : row_(columns.size()) {
    const int last = columns.empty() ? -1 : *std::max_element(columns.begin(), columns.end());
    slotOf_.assign(size_t(last + 1), -1);
    for (size_t slot = 0; slot < columns.size(); ++slot) slotOf_[size_t(columns[slot])] = int(slot);
}

void RepeatWatch::value(int column, const char* text, int size) {
    if (column < 0 || column >= int(slotOf_.size()) || slotOf_[size_t(column)] < 0) return;
    row_[size_t(slotOf_[size_t(column)])].assign(text, size_t(size));
}

void RepeatWatch::endRow() {
    if (repeated_) return;
    // Each value with its length before it, so that no two rows' values run
    // together into one text.
    std::string key;
    for (std::string& value : row_) {
        key += std::to_string(value.size());
        key += ':';
        key += value;
        value.clear();
    }
    repeated_ = !seen_.insert(std::move(key)).second;
}

}  // namespace vx

#pragma once

#include <cstdint>
#include <vector>

namespace vx {

// Tells, while a file's rows stream by, whether the values of some of their
// columns may occur together in two rows: far cheaper than asking the server
// once the rows are in. Rows are told apart by a 64-bit digest of their values,
// so two rows of different values are taken for a repeat once in a great while;
// a repeat is never missed. A missing value counts as an empty text.
class RepeatWatch {
public:
    // columns: the positions watched, among those each row gives.
    explicit RepeatWatch(std::vector<int> columns);

    // Each value of a row, in any order, then endRow.
    void value(int column, const char* text, int size);
    void endRow();

    // Once every row has been given.
    bool repeated();

private:
    std::vector<int> slotOf_;          // the slot of each column of the row, -1 when not watched
    std::vector<std::uint64_t> row_;   // the digest of each watched value of the row
    std::vector<std::uint64_t> rows_;  // the digest of each row
};

}  // namespace vx

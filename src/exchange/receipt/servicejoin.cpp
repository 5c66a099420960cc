/*
 * Joins the entries of one hospital's card into services with a union-find, then gives each entry
 * the best marks among its service's entries. Own services are joined by equal number only. Other
 * cards are joined first as renumbered, then as moved, skipping entries already joined as
 * renumbered. Each pass compares every pair, so the work grows with the square of the card's size.
 */
#include "exchange/receipt/servicejoin.h"

#include <numeric>

namespace vx {

namespace {

class Services {
public:
    explicit Services(size_t size) : parent_(size) {
        std::iota(parent_.begin(), parent_.end(), size_t(0));
    }
    // Path halving: each step points i at its grandparent, which shortens later finds.
    size_t find(size_t i) {
        while (parent_[i] != i) i = parent_[i] = parent_[parent_[i]];
        return i;
    }
    // a's root is hung under b's root, and joining two entries of one service changes nothing.
    void join(size_t a, size_t b) { parent_[find(a)] = find(b); }

private:
    std::vector<size_t> parent_;
};

bool sameNumber(const ServiceEntry& a, const ServiceEntry& b) {
    return a.hasNumber && b.hasNumber && a.number == b.number;
}

bool sameDate(const ServiceEntry& a, const ServiceEntry& b) {
    return a.date.isValid() && a.date == b.date;
}

// The earliest receive date first; on one date, on time before late.
bool before(const ServiceMarks& a, const ServiceMarks& b) {
    // An invalid receive date never wins, a valid one beats an invalid one, and the earlier date
    // wins. On one date the higher onTime wins, so 1 beats 0.
    if (!a.receiveDate.isValid()) return false;
    if (!b.receiveDate.isValid() || a.receiveDate != b.receiveDate)
        return !b.receiveDate.isValid() || a.receiveDate < b.receiveDate;
    return a.onTime > b.onTime;
}

class CardServices {
public:
    explicit CardServices(const std::vector<ServiceEntry>& card)
        : card_(card), services_(card.size()), renumbered_(card.size(), false) {}

    std::vector<ServiceMarks> marks() {
        // The card's first entry alone decides whether the whole card is joined as own services.
        if (!card_.empty() && card_.front().ownService)
            joinOwnNumbers();
        else {
            joinRenumbered();
            // joinMoved reads the flags that joinRenumbered sets, so it must run second.
            joinMoved();
        }
        std::vector<ServiceMarks> earliest(card_.size());
        for (size_t i = 0; i < card_.size(); ++i) {
            // Each root starts from default marks whose date is invalid, so its service's first
            // valid marks replace them.
            ServiceMarks& best = earliest[services_.find(i)];
            if (before(card_[i].marks, best)) best = card_[i].marks;
        }
        std::vector<ServiceMarks> out(card_.size());
        for (size_t i = 0; i < card_.size(); ++i) out[i] = earliest[services_.find(i)];
        return out;
    }

private:
    template <typename Pair>
    void forEachPair(Pair pair) {
        for (size_t i = 0; i < card_.size(); ++i)
            for (size_t j = i + 1; j < card_.size(); ++j) pair(i, j);
    }

    void joinOwnNumbers() {
        forEachPair([&](size_t i, size_t j) {
            if (sameNumber(card_[i], card_[j])) services_.join(i, j);
        });
    }

    // The entry's number carries another live card or date, and its date is
    // deleted under no other number.
    bool numberCarriesAnother(const ServiceEntry& e) const {
        if (!e.hasNumber || !e.numberElsewhere) return false;
        // A single entry with another number on the same date that was ever deleted is enough to
        // give false.
        for (const ServiceEntry& o : card_)
            if (!sameNumber(o, e) && sameDate(o, e) && o.everDeleted) return false;
        return true;
    }

    bool renumbered(const ServiceEntry& a, const ServiceEntry& b) const {
        if (!a.everLive || !b.everLive || sameNumber(a, b) || !sameDate(a, b)) return false;
        if (a.shared || b.shared || a.everDeleted || b.everDeleted) return false;
        return !a.hasNumber || !b.hasNumber || numberCarriesAnother(a) || numberCarriesAnother(b);
    }

    void joinRenumbered() {
        forEachPair([&](size_t i, size_t j) {
            if (!renumbered(card_[i], card_[j])) return;
            services_.join(i, j);
            renumbered_[i] = renumbered_[j] = true;
        });
    }

    void joinMoved() {
        forEachPair([&](size_t i, size_t j) {
            const ServiceEntry& a = card_[i];
            const ServiceEntry& b = card_[j];
            if (a.everLive && b.everLive && sameNumber(a, b) && a.date != b.date &&
                !renumbered_[i] && !renumbered_[j])
                services_.join(i, j);
        });
    }

    const std::vector<ServiceEntry>& card_;
    Services services_;
    std::vector<bool> renumbered_;
};

}  // namespace

std::vector<ServiceMarks> MarksOfServices(const std::vector<ServiceEntry>& card) {
    return CardServices(card).marks();
}

}  // namespace vx

#pragma once

#include <QString>
#include <QVariantList>

namespace vx {

// The key of a per-patient record's header (a visit, an admission): its number
// within the main and network hospital and the insured person's card; number 0
// for a record never saved.
struct TransactionKey {
    qint32 number = 0;
    QString mainHospitalCode;
    QString subHospitalCode;
    QString idCardNumber;
};

// The header's and its detail rows' whole key as an SQL condition, with the
// values of TransactionKeyValues in order.
inline const QString kTransactionKeyCondition = QStringLiteral(
    " WHERE TransactionNumber = ? AND MainHospitalCode = ? AND SubHospitalCode = ? "
    "AND IDCardNumber = ?");

inline QVariantList TransactionKeyValues(const TransactionKey& key) {
    return {key.number, key.mainHospitalCode, key.subHospitalCode, key.idCardNumber};
}

}  // namespace vx

#pragma once

#include "outpatient/codecorrection/errorquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vx::codecorrection {

// Writes the listed rows in one write transaction on the data connection: in a
// code mode every row whose code differs from the code listed updates that one
// detail row; in the network-code mode every listed visit is removed with its
// diagnosis, procedure and charge rows. reload lists the rows again inside the
// transaction, so the list matches what is committed. The privilege is asked by
// the caller, before the write lock. A database error goes to HandleDataError
// (its retry runs the failed step again). True only when committed; reloaded
// then holds the new list.
bool WriteCorrections(const ModeFacts& facts, const QList<ErrorRow>& rows,
                      const std::function<QList<ErrorRow>()>& reload, QList<ErrorRow>& reloaded);

// The visits a removal takes, and their network hospitals in list order.
struct RemovalSummary {
    int visits = 0;
    QStringList hospitals;
};
RemovalSummary SummariseRemoval(const QList<ErrorRow>& rows);

// The mode's code relation from its detail table to the year database's code
// table, added or dropped. A server keeps it as a foreign key; a year file,
// whose tables cannot take a new foreign key, as triggers that refuse the same
// rows (a detail code missing from the code table, a code row removed or
// renamed while detail rows use it). Refused, with the reason, when it already
// exists (add), does not exist (drop), or detail rows hold codes the code table
// lacks (add). Empty text on success.
QString CreateCodeRelation(const ModeFacts& facts);
QString DropCodeRelation(const ModeFacts& facts);

}  // namespace vx::codecorrection

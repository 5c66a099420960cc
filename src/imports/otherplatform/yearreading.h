#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>

namespace vx::otherplatform {

// The open year read by a check in one read transaction instead of one for
// every lookup: on a year file each statement on its own locks the file, asks
// whether another workstation changed it and unlocks it again, which costs more
// than the lookup itself. The transaction is renewed between rows once it has
// stood for a tenth of a second, so that a save on another workstation waits no
// longer than that. Nothing is begun where a transaction is open already or the
// year lies on the server.
// Every lookup made under it must be read to its end or reset (a LookupStatement
// does both): a statement left standing on a found row keeps the file locked for
// reading past the end of the transaction, through renew() and close() alike.
class YearReading {
public:
    explicit YearReading(const QSqlDatabase& db);
    ~YearReading();
    YearReading(const YearReading&) = delete;
    YearReading& operator=(const YearReading&) = delete;

    // Between two rows of the check.
    void renew();
    // Ends the reading before the check waits on anything but the year.
    void close() { end(); }

private:
    void begin();
    void end();

    QSqlDatabase db_;
    bool own_ = false;
    QElapsedTimer since_;
};

}  // namespace vx::otherplatform

/*
 * Feeds rows of strings to a RepeatWatch that watches columns 0 and 2. There is one value(column,
 * bytes, length) call per cell and an endRow after each row. The test then checks repeated()
 * against the row's expected flag.
 */
#include "exchange/receipt/repeatwatch.h"

#include <QtTest>

using namespace vx;

class RepeatWatchTest : public QObject {
    Q_OBJECT
private slots:
    void tellsRepeats_data();
    void tellsRepeats();
};

using Rows = QList<QStringList>;

void RepeatWatchTest::tellsRepeats_data() {
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<bool>("repeated");
    // Rows of three columns; the watch looks at the first and the last. "~"
    // stands for a missing value.
    QTest::newRow("each once") << Rows{{"1", "a", "x"}, {"2", "a", "x"}, {"1", "a", "y"}} << false;
    QTest::newRow("a column not watched differs") << Rows{{"1", "a", "x"}, {"1", "b", "x"}} << true;
    QTest::newRow("values that run together") << Rows{{"ab", "", "c"}, {"a", "", "bc"}} << false;
    QTest::newRow("missing and empty are one") << Rows{{"1", "", "~"}, {"1", "", ""}} << true;
    // 5000 rows with distinct first values, then "4321" again, a repeat of a row far back.
    QTest::newRow("a repeat after many rows") << [] {
        Rows rows;
        for (int i = 0; i < 5000; ++i) rows << QStringList{QString::number(i), "", "x"};
        return rows << QStringList{"4321", "", "x"};
    }() << true;
}

void RepeatWatchTest::tellsRepeats() {
    QFETCH(Rows, rows);
    QFETCH(bool, repeated);
    RepeatWatch watch({0, 2});
    for (const QStringList& row : rows) {
        for (int column = 0; column < row.size(); ++column) {
            // A "~" cell is passed as a default QByteArray of size 0. The "missing and empty are
            // one" row expects it to match "".
            const QByteArray text = row[column] == "~" ? QByteArray() : row[column].toUtf8();
            watch.value(column, text.constData(), int(text.size()));
        }
        watch.endRow();
    }
    QCOMPARE(watch.repeated(), repeated);
}

QTEST_APPLESS_MAIN(RepeatWatchTest)
#include "tst_repeatwatch.moc"

/*
 * Checks that HashPassword's output verifies whatever the case of the typed password and carries
 * its own salt each time. Stored values that IsPasswordHash rejects are compared as plain text
 * without regard to case.
 */
#include "core/security/passwordhash.h"

#include <QtTest>

using namespace vx;

class TestPasswordHash : public QObject {
    Q_OBJECT

private slots:
    void hashVerifiesInAnyCase() {
        const QString stored = HashPassword(QStringLiteral("Secret1"));
        QVERIFY(IsPasswordHash(stored));
        // The stored hash does not contain the password's text in any case.
        QVERIFY(!stored.contains(QStringLiteral("SECRET1"), Qt::CaseInsensitive));
        // Upper and lower case verify alike, while a wrong or empty password fails.
        QVERIFY(VerifyPassword(QStringLiteral("SECRET1"), stored));
        QVERIFY(VerifyPassword(QStringLiteral("secret1"), stored));
        QVERIFY(!VerifyPassword(QStringLiteral("secret2"), stored));
        QVERIFY(!VerifyPassword(QString(), stored));
    }

    // Hashing the same password twice, case aside, gives different strings, yet each verifies in
    // either case.
    void eachHashHasItsOwnSalt() {
        const QString first = HashPassword(QStringLiteral("SAME"));
        const QString second = HashPassword(QStringLiteral("same"));
        QVERIFY(first != second);
        QVERIFY(VerifyPassword(QStringLiteral("same"), first));
        QVERIFY(VerifyPassword(QStringLiteral("SAME"), second));
    }

    void emptyPasswordHashes() {
        const QString stored = HashPassword(QString());
        QVERIFY(IsPasswordHash(stored));
        QVERIFY(VerifyPassword(QString(), stored));
        // A single blank is not the empty password.
        QVERIFY(!VerifyPassword(QStringLiteral(" "), stored));
    }

    void thaiPassword() {
        const QString stored = HashPassword(QStringLiteral("รหัสลับ"));
        QVERIFY(VerifyPassword(QStringLiteral("รหัสลับ"), stored));
        // A prefix of the Thai password does not verify.
        QVERIFY(!VerifyPassword(QStringLiteral("รหัส"), stored));
    }

    // Each row gives typed text, a stored plain value, and whether they should match. Two empty
    // strings match.
    void plainStoredValues_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same upper") << "SECRET"
                                    << "SECRET" << true;
        QTest::newRow("typed lower") << "secret"
                                     << "SECRET" << true;
        QTest::newRow("stored lower") << "SECRET"
                                      << "secret" << true;
        QTest::newRow("different") << "SECRET"
                                   << "SECRE" << false;
        QTest::newRow("empty both") << ""
                                    << "" << true;
        QTest::newRow("empty stored, typed text") << "X"
                                                  << "" << false;
        // Text shaped like a hash prefix is still plain when IsPasswordHash rejects it, so it
        // compares without regard to case.
        QTest::newRow("hash-like text typed against plain") << "$argon2id$"
                                                            << "$ARGON2ID$" << true;
    }

    void plainStoredValues() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, matches);
        QVERIFY(!IsPasswordHash(stored));
        QCOMPARE(VerifyPassword(typed, stored), matches);
    }

    // A hash with its last four characters cut off no longer verifies, even with the right
    // password.
    void damagedHashNeverMatches() {
        QString stored = HashPassword(QStringLiteral("ABC"));
        stored.chop(4);
        QVERIFY(!VerifyPassword(QStringLiteral("ABC"), stored));
    }
};

QTEST_MAIN(TestPasswordHash)
#include "tst_passwordhash.moc"

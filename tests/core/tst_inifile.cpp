/*
 * Checks ReadIniValue against the rules of a Windows profile reader. Each data row writes raw
 * bytes to System.ini in a fresh temporary folder, then reads one section and key with a fallback.
 * Afterwards the bytes and modification time must be unchanged, so reading never rewrites the
 * file. The rows cover case-blind names, falling back on missing, empty or blank values, trimming,
 * quote removal, comment lines, line ends, byte order marks, code pages, the first of two keys
 * winning, and a length cut. Two more tests check a missing file and the file built into a test
 * program folder.
 */
#include "core/files/inifile.h"
#include "core/state/sharedstate.h"
#include "support/testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vx;

class IniFileTest : public QObject {
    Q_OBJECT
private slots:
    void readsLikeTheProfileService_data();
    void readsLikeTheProfileService();
    void missingFileGivesTheDefault();
    void builtFileHoldsTheDefaults();
};

void IniFileTest::readsLikeTheProfileService_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    const QString s = "System";
    const QString k = "DatabaseType";
    QTest::newRow("present") << QByteArray("[System]\nDatabaseType=4\n") << s << k << "5"
                             << "4";
    // Both the section and the key match regardless of letter case.
    QTest::newRow("names without case") << QByteArray("[SYSTEM]\ndatabasetype=4\n") << "system"
                                        << "DATABASETYPE"
                                        << "5"
                                        << "4";
    QTest::newRow("missing key") << QByteArray("[System]\nOther=4\n") << s << k << "5"
                                 << "5";
    QTest::newRow("missing section") << QByteArray("[Sterilize]\nICD10=Z301\n") << s << k << "5"
                                     << "5";
    // DatabaseType under [Other] does not count; [System] is present but empty, so the fallback is
    // returned.
    QTest::newRow("key of another section")
        << QByteArray("[Other]\nDatabaseType=4\n[System]\n") << s << k << "5"
        << "5";
    // An empty or whitespace-only value gives the fallback, never an empty string.
    QTest::newRow("empty value") << QByteArray("[System]\nDatabaseType=\n") << s << k << "5"
                                 << "5";
    QTest::newRow("blank value") << QByteArray("[System]\nDatabaseType=   \t\n") << s << k << "5"
                                 << "5";
    // A line without '=' is not a key line at all.
    QTest::newRow("no equals sign") << QByteArray("[System]\nDatabaseType\n") << s << k << "5"
                                    << "5";
    // Blanks are trimmed around the brackets, the section name, the key and the value, so "[
    // System ]" matches "System".
    QTest::newRow("blanks around")
        << QByteArray("  [ System ]  \n  DatabaseType  =  4  \n") << s << k << "5"
        << "4";
    // Only the outer blanks go: " Z30 2 " becomes "Z30 2".
    QTest::newRow("inner blanks kept") << QByteArray("[Sterilize]\nICD10= Z30 2 \n") << "Sterilize"
                                       << "ICD10"
                                       << "Z302"
                                       << "Z30 2";
    // Quotes are removed after trimming, and blanks inside them stay: the quoted " Z302 " keeps
    // both spaces.
    QTest::newRow("quotes removed") << QByteArray("[Sterilize]\nICD10=\" Z302 \"\n") << "Sterilize"
                                    << "ICD10"
                                    << "Z302"
                                    << " Z302 ";
    QTest::newRow("single quotes removed")
        << QByteArray("[Sterilize]\nICD10='Z301'\n") << "Sterilize"
        << "ICD10"
        << "Z302"
        << "Z301";
    // A line starting with ';' is skipped.
    QTest::newRow("comment line") << QByteArray("[System]\n;DatabaseType=4\n") << s << k << "5"
                                  << "5";
    // A ';' after the value is not a comment, so "4 ; old" is returned whole.
    QTest::newRow("text after the value is the value")
        << QByteArray("[System]\nDatabaseType=4 ; old\n") << s << k << "5"
        << "4 ; old";
    QTest::newRow("windows line ends")
        << QByteArray("[System]\r\nDatabaseType=4\r\n") << s << k << "5"
        << "4";
    QTest::newRow("byte order mark")
        << QByteArray("\xEF\xBB\xBF[System]\nDatabaseType=4\n") << s << k << "5"
        << "4";
    // The value is everything after the first '='.
    QTest::newRow("first equals sign splits")
        << QByteArray("[System]\nDatabaseType=a=b\n") << s << k << "5"
        << "a=b";
    // When a key repeats in one section, the first one wins.
    QTest::newRow("later key of the same name ignored")
        << QByteArray("[System]\nDatabaseType=4\nDatabaseType=6\n") << s << k << "5"
        << "4";
    // The fallback is empty here, so only a real read can give the expected value.
    QTest::newRow("thai in utf-8") << QStringLiteral("[ผู้ใช้]\nชื่อ=โรงพยาบาล\n").toUtf8() << "ผู้ใช้"
                                   << "ชื่อ"
                                   << ""
                                   << "โรงพยาบาล";
    // "ทำหมัน" and the code page's own quotation marks, as a Thai Windows editor saves them.
    QTest::newRow("thai in windows-874")
        << QByteArray("[Sterilize]\r\nICD10=\x93\xB7\xD3\xCB\xC1\xD1\xB9\x94\r\n") << "Sterilize"
        << "ICD10"
        << "Z302"
        << "“ทำหมัน”";
    // The section bytes are in the same code page as the row above, and the key is given in lower
    // case.
    QTest::newRow("thai section in windows-874")
        << QByteArray("[\xCB\xC1\xD1\xB9]\nICD10=Z301\n") << "หมัน"
        << "icd10"
        << "Z302"
        << "Z301";
    QTest::newRow("empty file") << QByteArray() << s << k << "5"
                                << "5";
    // A value of 3000 characters comes back as its first 2047.
    QTest::newRow("long value cut")
        << QByteArray("[System]\nDatabaseType=" + QByteArray(3000, 'x') + "\n") << s << k << "5"
        << QString(2047, 'x');
}

void IniFileTest::readsLikeTheProfileService() {
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    const QDateTime written = QFileInfo(path).lastModified();

    QCOMPARE(ReadIniValue(section, key, path, fallback), expected);

    file.open(QIODevice::ReadOnly);
    QCOMPARE(file.readAll(), content);
    QCOMPARE(QFileInfo(path).lastModified(), written);
}

void IniFileTest::missingFileGivesTheDefault() {
    QTemporaryDir dir;
    const QString path = dir.filePath("System.ini");
    // Both lookups fall back, and the file must not be created by reading.
    QCOMPARE(ReadIniValue("System", "DatabaseType", path, "5"), QString("5"));
    QCOMPARE(ReadIniValue("Sterilize", "ICD10", path, "Z302"), QString("Z302"));
    QVERIFY(!QFile::exists(path));
}

void IniFileTest::builtFileHoldsTheDefaults() {
    // TestProgramFolder sets state().IniFile and builds the file there; the fallback "none"
    // differs from both defaults, so a match proves the values came from the file.
    vxtest::TestProgramFolder folder;
    QVERIFY(QFile::exists(state().IniFile));
    QCOMPARE(ReadIniValue("System", "DatabaseType", state().IniFile, "none"), QString("5"));
    QCOMPARE(ReadIniValue("Sterilize", "ICD10", state().IniFile, "none"), QString("Z302"));
}

QTEST_MAIN(IniFileTest)
#include "tst_inifile.moc"

/*
 * Checks the Windows-1252 encoder and decoder against hand-written bytes and against each other.
 * QTest calls encode_data first, then encode once for each row it added.
 */
#include "TestSupport.h"
#include "core/CodePage1252.h"

#include <QTest>

using namespace Core;

class CodePageTests : public QObject {
    Q_OBJECT
private slots:
    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::newRow("ASCII") << "Shift 7" << QByteArray("Shift 7") << true;
        QTest::newRow("Latin-1 letters") << QString::fromUtf8("Müller") << QByteArray("M\xfcller") << true;
        QTest::newRow("euro and quotes") << QString::fromUtf8("€ “x”") << QByteArray("\x80 \x93x\x94") << true;
        QTest::newRow("outside the code page") << QString::fromUtf8("Ω") << QByteArray("?") << false;
        // A character beyond the basic plane is one character: one "?", not two.
        QTest::newRow("emoji") << QString::fromUtf8("a🔥b") << QByteArray("a?b") << false;
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        // Starts as the opposite of what the row expects, so the row fails if the encoder leaves
        // the flag untouched.
        bool good = !ok;
        QCOMPARE(EncodeWindows1252(text, &good), bytes);
        QCOMPARE(good, ok);
    }

    void everyByteSurvives()
    {
        // Built byte by byte so that it holds zero and the values Windows-1252 leaves undefined,
        // such as 0x81, which must also come back unchanged.
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        bool ok = false;
        QCOMPARE(EncodeWindows1252(DecodeWindows1252(all), &ok), all);
        QVERIFY(ok);
        QCOMPARE(DecodeWindows1252("\x80"), QString(QChar(0x20AC)));
    }
};

TK_TEST_CLASS(CodePageTests)
#include "tst_codepage.moc"

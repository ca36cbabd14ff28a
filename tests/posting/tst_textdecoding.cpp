// Notice bytes to text: UTF-8 kept, anything else read as Windows-1252, no byte lost.
#include <QTest>

#include "posting/textdecoding_p.h"

using Posting::DecodeNoticeText;

// Checks DecodeNoticeText pair by pair: decodes_data() sets raw bytes beside the text they must
// become, and decodes() runs once for each pair.
class TestTextDecoding : public QObject {
    Q_OBJECT

private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Smith") << QStringLiteral("Smith");
        QTest::newRow("utf-8") << QByteArray("J\xc3\xbcrgen \xe2\x82\xac")
                               << QStringLiteral("Jürgen €");
        QTest::newRow("windows-1252") << QByteArray("J\xfcrgen \x80") << QStringLiteral("Jürgen €");
        // Windows-1252 assigns no character to these five bytes, so 0x81 has to come out as U+0081
        // instead of being dropped or replaced.
        QTest::newRow("undefined bytes keep their code points")
            << QByteArray("\x81\x8d\x8f\x90\x9d")
            << QString::fromUtf16(u"\u0081\u008d\u008f\u0090\u009d");
        // 0xC3 opens a two-byte sequence that never ends, so the bytes are read as Windows-1252,
        // where 0xC3 is Ã.
        QTest::newRow("truncated utf-8 is not utf-8")
            << QByteArray("caf\xc3") << QStringLiteral("cafÃ");
        // Without the explicit 3, both literals would end at their NUL.
        QTest::newRow("nul byte kept")
            << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
        QTest::newRow("byte order mark kept")
            << QByteArray("\xef\xbb\xbfx") << QChar(0xFEFF) + QStringLiteral("x");
    }
    void decodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(DecodeNoticeText(std::string_view(bytes.constData(), bytes.size())), text);
    }
};

QTEST_GUILESS_MAIN(TestTextDecoding)
#include "tst_textdecoding.moc"

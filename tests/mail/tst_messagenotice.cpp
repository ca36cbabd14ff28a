// A notice that came as a mail message: which part is the notice, and its text decoded.
#include <QTest>

#include "mail/messagenotice.h"
#include "support/mailmessages.h"
#include "support/programfolder.h"

using namespace TestSupport;

namespace {

// A notice as a mail program keeps its text: LF line ends, a name that is not ASCII and a
// company name long enough that quoted-printable must break its line.
Notice MailNotice() {
    Notice notice;
    notice.lineEnd = "\n";
    notice.name = "  Jürgen Müller";
    notice.company =
        "  Müller & Söhne Software-Entwicklung und Vertrieb GmbH, Zweigstelle "
        "Süd, Abteilung Lizenzen €";
    return notice;
}

const QByteArray kNote = "Forwarded to you: see the notice attached.\n";
const QByteArray kHtml =
    "<html><body><p>The following shareware has been registered by:</p>"
    "</body></html>\n";

}  // namespace

class TestMessageNotice : public QObject {
    Q_OBJECT

private slots:
    void findsAndDecodesTheNotice_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("text");
        const QByteArray notice = MailNotice().bytes();
        Notice ascii;
        ascii.lineEnd = "\n";
        QTest::newRow("7bit") << PlainMessage(ascii.bytes(), "us-ascii", Transfer::SevenBit)
                              << ascii.bytes();
        QTest::newRow("8bit UTF-8") << PlainMessage(notice, "utf-8", Transfer::EightBit) << notice;
        QTest::newRow("quoted-printable UTF-8")
            << PlainMessage(notice, "utf-8", Transfer::QuotedPrintable) << notice;
        QTest::newRow("base64 UTF-8") << PlainMessage(notice, "UTF-8", Transfer::Base64) << notice;
        QTest::newRow("quoted-printable Windows-1252")
            << PlainMessage(InWindows1252(notice), "windows-1252", Transfer::QuotedPrintable)
            << notice;
        QTest::newRow("base64 Windows-1252")
            << PlainMessage(InWindows1252(notice), "cp1252", Transfer::Base64) << notice;
        // Mislabelled: the reader's own rule reads the bytes that are not UTF-8.
        QTest::newRow("Windows-1252 bytes said to be UTF-8")
            << PlainMessage(InWindows1252(notice), "utf-8", Transfer::EightBit)
            << InWindows1252(notice);
        QTest::newRow("no charset") << PlainMessage(notice, nullptr, Transfer::EightBit) << notice;
        QTest::newRow("multipart/alternative") << AlternativeMessage(notice, kHtml) << notice;
        QTest::newRow("forwarded with a covering note")
            << ForwardedMessage(kNote, PlainMessage(notice, "utf-8", Transfer::QuotedPrintable))
            << notice;
        QTest::newRow("forward of a forward")
            << ForwardedMessage(
                   kNote, ForwardedMessage(kNote, PlainMessage(notice, "utf-8", Transfer::Base64)))
            << notice;
        QTest::newRow("no notice: the first plain text")
            << ForwardedMessage(kNote, HtmlOnlyMessage(kHtml)) << kNote;
        QTest::newRow("a NUL byte kept")
            << PlainMessage(QByteArray("The following\0shareware\n", 24), nullptr, Transfer::Base64)
            << QByteArray("The following\0shareware\n", 24);
    }
    void findsAndDecodesTheNotice() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, text);
        Posting::NoticeRead read;
        read.failure = QStringLiteral("left from before");
        Mail::ReadMessageNotice(std::string_view(message.constData(), size_t(message.size())),
                                &read);
        QCOMPARE(read.failure, QString());
        QCOMPARE(read.bytes, text);
    }

    void encodingsAreReal() {
        const QByteArray notice = MailNotice().bytes();
        // A soft line break, and no byte of the name as it stands.
        const QByteArray quoted = PlainMessage(notice, "utf-8", Transfer::QuotedPrintable);
        QVERIFY(quoted.contains("=\n"));
        QVERIFY(!quoted.contains("Müller"));
        QVERIFY(!PlainMessage(notice, "utf-8", Transfer::Base64).contains("Müller"));
    }

    void failsWithTheReason_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("reason");
        QTest::newRow("HTML only")
            << HtmlOnlyMessage(kHtml) << QStringLiteral("the message has no text/plain part");
        QTest::newRow("an attachment only")
            << ForwardedMessage(QByteArray(), HtmlOnlyMessage(kHtml))
                   .replace("text/plain", "text/x-note")
            << QStringLiteral("the message has no text/plain part");
        QTest::newRow("too long")
            << PlainMessage(QByteArray(32768, 'x'), "utf-8", Transfer::Base64)
            << QStringLiteral(
                   "the message's text holds 32768 bytes; a notice holds at most "
                   "32767");
    }
    void failsWithTheReason() {
        QFETCH(QByteArray, message);
        QFETCH(QString, reason);
        Posting::NoticeRead read;
        Mail::ReadMessageNotice(std::string_view(message.constData(), size_t(message.size())),
                                &read);
        QCOMPARE(read.failure, reason);
        QVERIFY(read.bytes.isEmpty());
    }

    void emptyMessageIsNoNotice() {
        Posting::NoticeRead read;
        Mail::ReadMessageNotice({}, &read);
        QVERIFY(!read.failed());
        QVERIFY(read.bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMessageNotice)
#include "tst_messagenotice.moc"

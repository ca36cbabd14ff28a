// Tests of the log box as the run's sink: what its view shows once a batch has been handed over,
// before the run ends.
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include <memory>

#include "ui/logboxsink_p.h"

namespace {

QString Line(int i) {
    return QStringLiteral("Parsed /notices/n%1.plx ! ! !").arg(i);
}

void AppendBatch(LogBoxSink& sink, int from, int to) {
    for (int i = from; i < to; ++i) {
        Posting::RunLogEntry entry;
        entry.name = QStringLiteral("/notices/n%1.plx").arg(i);
        sink.append(entry);
    }
}

// Whether a row of pixels holds any dark ones: a line of text drawn there.
bool DrawnAt(const QImage& image, int y) {
    for (int x = 0; x < image.width(); ++x) {
        if (qGray(image.pixel(x, y)) < 100) {
            return true;
        }
    }
    return false;
}

}  // namespace

class TestLogBoxSink : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void viewFollowsTheNewestLine();
    void viewTheUserMovedStays();

private:
    std::unique_ptr<QPlainTextEdit> box_;
};

void TestLogBoxSink::init() {
    box_ = std::make_unique<QPlainTextEdit>();
    box_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box_->resize(473, 467);
    box_->show();
    QVERIFY(QTest::qWaitForWindowExposed(box_.get()));
}

void TestLogBoxSink::cleanup() {
    box_.reset();
}

// The run's handover: the batch's lines go into the text, and the next showing puts them on
// view, the newest at the bottom, with no turn of the event loop in between.
void TestLogBoxSink::viewFollowsTheNewestLine() {
    LogBoxSink sink(box_.get());
    AppendBatch(sink, 0, 500);
    sink.insertWaiting();
    sink.show();
    const QRect view = box_->viewport()->rect();
    const QTextBlock bottom = box_->cursorForPosition(view.bottomLeft() - QPoint(0, 8)).block();
    const QTextBlock top = box_->cursorForPosition(view.topLeft() + QPoint(0, 8)).block();
    QCOMPARE(bottom.text(), Line(499));
    QVERIFY2(top.blockNumber() > 400, qPrintable(top.text()));
    // What the screen shows once the window's thread has handled what was waiting for it.
    QCoreApplication::processEvents();
    const QImage screen = box_->screen()->grabWindow(box_->winId()).toImage();
    const QPoint bottomLine =
        box_->viewport()->mapTo(box_.get(), box_->cursorRect(QTextCursor(bottom)).center());
    QVERIFY(DrawnAt(screen, bottomLine.y()));

    AppendBatch(sink, 500, 1000);
    sink.show();
    QCOMPARE(box_->cursorForPosition(view.bottomLeft() - QPoint(0, 8)).block().text(), Line(999));
}

// A user who scrolled up to read keeps the lines read while the run adds more.
void TestLogBoxSink::viewTheUserMovedStays() {
    LogBoxSink sink(box_.get());
    AppendBatch(sink, 0, 500);
    sink.show();
    box_->verticalScrollBar()->setValue(10);
    const QPoint topLeft = box_->viewport()->rect().topLeft() + QPoint(0, 8);
    const QString read = box_->cursorForPosition(topLeft).block().text();
    AppendBatch(sink, 500, 1000);
    sink.show();
    QCOMPARE(box_->cursorForPosition(topLeft).block().text(), read);
    QCOMPARE(box_->document()->blockCount(), 1000);
}

QTEST_MAIN(TestLogBoxSink)
#include "tst_logboxsink.moc"

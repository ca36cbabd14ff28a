/*
 * Draws a status line over itself with carriage returns. update() computes and draws it, clear()
 * blanks it before other text is written, and restore() draws the last text again. width_ tells
 * whether a line is on screen, and text_ outlives clear() so that there is something to restore.
 * Each run has to begin with update(0, ...), which restarts the clock and forgets the old text.
 */
#include "cli/progressline_p.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>

namespace Cli {
namespace {

constexpr qint64 kTerminalDelayMs = 1000;
// Often enough to look alive, seldom enough that drawing costs the run nothing.
constexpr qint64 kRedrawMs = 100;

bool StderrIsTerminal() {
#ifdef Q_OS_WIN
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(fileno(stderr)) != 0;
#endif
}

// 65 gives "1:05" and 3725 gives "1:02:05".
QString Duration(qint64 seconds) {
    const auto twoDigits = [](qint64 n) {
        return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
    };
    if (seconds >= 3600) {
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(twoDigits(seconds / 60 % 60), twoDigits(seconds % 60));
    }
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(twoDigits(seconds % 60));
}

}  // namespace

ProgressLine::ProgressLine(QTextStream& err, Show show, QString items)
    : err_(err),
      shown_(show == Show::Always || (show == Show::OnTerminal && StderrIsTerminal())),
      items_(std::move(items)),
      delayMs_(show == Show::Always ? 0 : kTerminalDelayMs) {
    run_.start();
}

void ProgressLine::update(qint64 done, qint64 listed) {
    // Returning here also keeps the division by done below from meeting zero.
    if (done == 0) {
        run_.start();
        text_.clear();
        return;
    }
    if (!shown_) {
        return;
    }
    const qint64 elapsedMs = run_.elapsed();
    if (elapsedMs < delayMs_ || (drawn_.isValid() && drawn_.elapsed() < kRedrawMs)) {
        return;
    }
    drawn_.start();
    const qint64 perSecond = done * 1000 / std::max<qint64>(elapsedMs, 1);
    // The time left assumes the average pace so far: 200 of 1000 done in 4000 ms leaves 800 * 4000
    // / 200 / 1000 = 16 seconds. Multiplying first keeps the integer division from losing
    // precision.
    const qint64 left = (listed - done) * elapsedMs / done / 1000;
    text_ = QStringLiteral("%1 of %2 %3, %4 a second, %5 left")
                .arg(done)
                .arg(listed)
                .arg(items_)
                .arg(perSecond)
                .arg(Duration(left));
    draw(text_);
}

void ProgressLine::clear() {
    if (width_ == 0) {
        return;
    }
    err_ << '\r' << QString(width_, u' ') << '\r' << Qt::flush;
    width_ = 0;
}

void ProgressLine::restore() {
    if (width_ == 0 && !text_.isEmpty()) {
        draw(text_);
    }
}

void ProgressLine::draw(const QString& text) {
    // Blanks cover what a longer earlier text left behind, and width_ keeps the widest text until
    // clear() wipes it all.
    err_ << '\r' << text << QString(std::max<qsizetype>(width_ - text.size(), 0), u' ')
         << Qt::flush;
    width_ = std::max(width_, text.size());
}

}  // namespace Cli

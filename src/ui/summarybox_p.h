// The "PROCESSING COMPLETE" box that ends a run of the window: the counts as ever and, under them
// where they are seen without a click, a database that could not be opened with what to do about
// it, and a stop that left notices to post.
#pragma once

#include "ui/runwatcher_p.h"

class QWidget;

/// Shows the box, modal to `window`, until the user closes it.
void ShowSummaryBox(QWidget* window, const RunOutcome& outcome);

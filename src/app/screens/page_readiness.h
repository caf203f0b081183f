// Whether a page has drawn its data: for the render command and the tests that look at whole
// pages, which must not take a picture of a page still waiting for its providers.
//
// A page is busy while it shows a circular progress indicator (BusySpinner, the waiting state of
// every screen) or a progress bar without a known end. A determinate progress bar (a backup
// written at 40 %) is not waiting for data and does not count.
//
//   waitForPageData(window, 10s);  // false when the page was still busy at the limit
#pragma once

#include "ui/app_export.h"

#include <chrono>

class QWidget;

namespace quenvar {

// Whether any visible widget under `scope` (the scope included) is a busy indicator.
QUENVAR_APP_EXPORT bool pageBusy(const QWidget* scope);

// Runs events until no top-level window of the application is busy on a few turns of the event
// loop in a row, or until `limit` has passed; gives whether it settled. Needs the QApplication.
QUENVAR_APP_EXPORT bool waitForPageData(std::chrono::milliseconds limit);

}  // namespace quenvar

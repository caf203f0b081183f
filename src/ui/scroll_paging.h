// Lists that show their rows a page at a time, the next page coming as the list is scrolled.
//
// followListEnd calls `next` whenever the end of the scroll area's content is within one screen
// (the viewport's height) of view: as the user scrolls, and when the content's length changes (a
// list shorter than that asks for more at once, so a page that does not fill the view is never a
// dead end). `next` decides whether anything is left and whether a page is already on its way;
// it is never called after `context` is gone.
//
// nextPageButton is the way to the next page for the keyboard and screen readers, set under the
// rows: a text button that never takes Enter as the dialog's default. Its owner gives its text
// and shows it while a further page exists.
//
//   followListEnd(scroll, this, [this] { if (hasMore_ && !loading_) loadNext(); });
//   auto* more = nextPageButton(QStringLiteral("list.more"));
#pragma once

#include "ui/app_export.h"

#include <QString>

#include <functional>

class QObject;
class QPushButton;
class QScrollArea;

namespace quenvar {

QUENVAR_APP_EXPORT void followListEnd(QScrollArea* scroll, QObject* context,
                                      std::function<void()> next);

QUENVAR_APP_EXPORT QPushButton* nextPageButton(const QString& key);

}  // namespace quenvar

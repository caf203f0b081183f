// Small pieces shared by the accounting screens: the page frame around a body, a title that
// begins with a code, the open and closed lock icons of the fiscal years, and the selected
// business as the screens read it.
//
// Amounts are not written here: every screen uses the kit's formatMoney and MoneyText
// (ui/text/money_text.h) and isolateLtr, dates its DateField (ui/forms/date_field.h), and a
// one-line label in a theme style its styledLabel (ui/text/paragraph.h).
#pragma once

#include "core/business_summary.h"
#include "platform/state_container.h"
#include "ui/navigation/page_frame.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <optional>
#include <string>

namespace quenvar {

class Router;
struct Text;

// Fills `screen` with the shared page frame around `body` (a back arrow when `options.router` is
// given); gives the frame.
PageFrame* fillWithPage(QWidget* screen, const Text& title, QWidget* body,
                        PageFrame::Options options);
inline PageFrame* fillWithPage(QWidget* screen, const Text& title, QWidget* body, Router* router) {
  return fillWithPage(
      screen, title, body,
      PageFrame::Options{.floatingActionButton = nullptr, .actions = {}, .router = router});
}

// A page body holding only a centred progress indicator (no business is selected yet).
QWidget* waitingBody();

// A title that begins with a code ("1100 · Cash"): kept in that order and, in a right-to-left
// page, aligned to the start edge (a right-to-left mark before a left-to-right isolate).
QString codeTitle(const QWidget* context, const std::string& code, const std::string& name);

// A change of language, locale or direction, after which a page builds its content again (also
// sent when a page first joins its window).
bool changesTexts(const QEvent* event);

// Whether the selected business grants `permission` (false without a selected business).
bool mayDo(const std::optional<BusinessSummary>& business, const char* permission);

}  // namespace quenvar

// confirmAction: a yes-or-no question in a modal dialog.
//
// The dialog shows `message` and two buttons, "Cancel" (a text button) and a filled button
// labelled `confirmLabel`; its title bar says "Please confirm" (the title, when one is given). It
// completes with true only when the confirm button was pressed; Cancel, the Escape key, closing the
// window or destroying the dialog give false.
//
// The second form adds a title above the message (key "confirmAction.title") and may give the
// confirm button a key of the caller's instead of "confirmAction.confirm".
//
// Keys: the dialog "confirmAction" (a QDialog), its text "confirmAction.message", the buttons
// "confirmAction.cancel" and "confirmAction.confirm".
//
// confirmChoice adds a third button between the two (outlined, `otherLabel`, key `otherKey`) and
// tells which was pressed; Cancel, Escape and closing give `cancelled`.
#pragma once

#include "ui/app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QCoro::Task<bool> confirmAction(QWidget* context, QString message,
                                                   QString confirmLabel);

struct ConfirmRequest {
  QString title;  // empty: no title
  QString message;
  QString confirmLabel;
  QString confirmKey;  // empty: "confirmAction.confirm"
};
QUENVAR_APP_EXPORT QCoro::Task<bool> confirmAction(QWidget* context, ConfirmRequest request);

enum class ConfirmChoice { cancelled, confirmed, other };
QUENVAR_APP_EXPORT QCoro::Task<ConfirmChoice> confirmChoice(QWidget* context,
                                                            ConfirmRequest request,
                                                            QString otherLabel, QString otherKey);

}  // namespace quenvar

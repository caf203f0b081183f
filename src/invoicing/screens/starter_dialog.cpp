/*
 * Offers the business types of one option table as clickable rows and passes the pick to a waiting
 * coroutine. A row stores its type in chosen_ and accepts the dialog; chooseStarterType wakes on
 * the result and reads chosen_ from the closed dialog, which therefore has to outlive its own
 * closing.
 */
#include "invoicing/screens/starter_dialog.h"

#include "localization/texts/invoicing_texts.h"
#include "ui/forms/text_binding.h"
#include "ui/lists/card_list.h"
#include "ui/navigation/dialog_result.h"
#include "ui/text/app_language.h"
#include "ui/text/bidi_text.h"
#include "ui/theme/line_icons.h"
#include "ui/theme/quenvar_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace quenvar {

namespace txt = texts::invoicing;

namespace {

struct StarterOption {
  BusinessType type;
  LineGlyph glyph;
  const Text* label;
};

// The rows appear in this order, and the first one takes the focus. Labels are pointers to texts,
// so the language is settled only when a dialog is built.
const StarterOption kOptions[] = {
    {BusinessType::shop, LineGlyph::storefront, &txt::shop},
    {BusinessType::travel, LineGlyph::aeroplane, &txt::travelAgency},
    {BusinessType::service, LineGlyph::briefcase, &txt::serviceOffice},
};

}  // namespace

StarterDialog::StarterDialog(QWidget* context)
    : DialogFrame(textFor(context, txt::loadStarter), 360, context) {
  setObjectName(QStringLiteral("starterDialog"));
  auto* note = new QLabel(textFor(context, txt::starterNote));
  note->setWordWrap(true);
  setStyleRole(note, "tone", QStringLiteral("muted"));
  column()->addWidget(note);
  QWidget* first = nullptr;
  for (const StarterOption& option : kOptions) {
    auto* row = new ListTile;
    row->setObjectName(QStringLiteral("starter.") + qs(businessTypeName(option.type)));
    auto* icon = new QLabel;
    bindLineIcon(
        icon, option.glyph, [](const QuenvarTheme& theme) { return theme.scheme.primary; }, 24);
    row->setLeading(icon);
    row->title()->setText(textFor(context, *option.label));
    row->setClickable(true);
    const BusinessType type = option.type;
    connect(row, &ListTile::activated, this, [this, type] {
      // Stored before accept(), because accept() ends the dialog and the waiting coroutine then
      // reads chosen_.
      chosen_ = type;
      accept();
    });
    column()->addWidget(row);
    if (first == nullptr) first = row;
  }
  addCancel(QStringLiteral("starter.cancel"));
  setFirstFocus(first);
}

QCoro::Task<std::optional<BusinessType>> chooseStarterType(QWidget* context) {
  QPointer<StarterDialog> dialog = new StarterDialog(context);
  // Closing must not delete the dialog, since chosen() is read afterwards; deleteLater() below
  // disposes of it instead.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  const std::optional<int> result = co_await dialogResult(dialog);
  // The QPointer turns null if the dialog was destroyed during the wait, for example along with
  // its parent.
  if (!dialog) co_return std::nullopt;
  std::optional<BusinessType> chosen;
  if (result == QDialog::Accepted) chosen = dialog->chosen();
  dialog->deleteLater();
  co_return chosen;
}

}  // namespace quenvar

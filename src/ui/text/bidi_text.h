// Text direction and digits of the words a screen puts together.
//
// A right-to-left screen mixes Dari or Pashto words with amounts, codes and phones. Each of those
// is a left-to-right run: `isolateLtr` wraps it in a directional isolate (U+2066 ... U+2069) so
// that "12,500.00 AFN" or "CUS-000003" keeps its order and stays whole wherever it stands in a
// sentence. The direction of a label's paragraph is the widget's (the interface language), never
// the first letter of its text: the application's style (quenvar_style.h) lays out every plain
// label so.
//
// `partSeparator` joins the parts of a line ("date · number · party"): " · " in English; in Dari
// and Pashto the middle dot reads as a Persian zero next to a digit, so those use the Arabic comma.
// `qs` turns a UTF-8 text of the books into a QString.
// `displayCount` is a count the program computed, in the widget's digits (Persian in Dari and
// Pashto unless the user chose Latin digits). Codes and phones the user typed are left as typed.
#pragma once

#include "core/date_display.h"
#include "ui/app_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;
class QLabel;

namespace quenvar {

// A UTF-8 text (a name, a code, a description of the books) as a QString.
QUENVAR_APP_EXPORT QString qs(std::string_view text);

// `text` inside a left-to-right isolate; a text that is one such isolate already stays as it is.
QUENVAR_APP_EXPORT QString isolateLtr(const QString& text);

// The separator between the parts of a line in the widget's language.
QUENVAR_APP_EXPORT QString partSeparator(const QWidget* context);
// `parts` (empty ones left out) joined with partSeparator.
QUENVAR_APP_EXPORT QString joinParts(const QWidget* context, const QStringList& parts);

// `count` in the widget's digits.
QUENVAR_APP_EXPORT QString displayCount(const QWidget* context, std::int64_t count);
QUENVAR_APP_EXPORT std::string displayCountUtf8(const QWidget* context, std::int64_t count);

}  // namespace quenvar

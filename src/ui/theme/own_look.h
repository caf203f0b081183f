// Widgets that take nothing from the application's style sheet: those that paint their whole look
// themselves from the theme (ActionButton, a page's painted header) and plain containers (a
// QWidget that only holds a layout and paints nothing).
//
// The application's style sheet reaches every widget through Qt's style-sheet style, whose polish
// of a widget (when it is first shown or measured) matches every rule of the sheet against the
// widget's classes and properties and then builds the widget's palette, font and sizes from what
// matched, once per state (active, inactive, disabled), also when nothing matches. A page's first
// open polishes every widget it makes. A widget marked with keepOwnLook is polished by the
// application's own style alone (what the style-sheet style does first, before its rules): it is
// marked polished, and the rules are not looked at for it.
//
// Only for a widget that no rule of the sheet matches and that draws nothing through the style
// (no frame, no styled background): a QLabel with a text style or a tone, a QFrame with a role, a
// QPushButton or QToolButton, and any widget with a style sheet of its own keep their polish, and
// keepOwnLook leaves them as they are. A later restyle (a new theme's style sheet, the widget put
// into another parent once polished) polishes it through the style sheet as before; nothing
// changes in how it looks, since no rule applies to it.
#pragma once

#include "ui/app_export.h"

class QWidget;

namespace quenvar {

// Marks `widget` (before it is polished, typically right after it is made) as taking nothing from
// the style sheet. Does nothing for a widget with a style sheet of its own or one already
// polished.
QUENVAR_APP_EXPORT void keepOwnLook(QWidget* widget);

}  // namespace quenvar

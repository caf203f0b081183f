// What the keyboard needs of every control, application-wide (installed with the theme):
//
// A visible focus: a control that Tab (or any key) brought the focus to, and that shows no focus
// of its own (buttons, tool buttons, the rail's and the top bar's buttons, segmented buttons, card
// rows and any other focusable widget; not the text fields, drop-downs and spin boxes, whose
// border turns secondary, nor check boxes and radio buttons, which the style rings, nor item
// views, which outline their current row), gets a 2-unit rounded ring in the theme's secondary
// colour around it, light and dark alike. A focus the mouse gave shows no ring; the ring goes
// with the next click.
//
// Enter presses the focused button: a push or tool button (its menu opens when it has one),
// in a dialog or outside one, as Space does; not inside a widget that takes Enter for itself
// (the property below set true on it or an ancestor), such as a PIN entry, where Enter confirms.
#pragma once

#include "ui/app_export.h"

namespace quenvar {

// The property a widget sets true when Enter inside it is its own, whatever button has the focus.
inline constexpr char kTakesEnterProperty[] = "takesEnter";

// Installs it once on the application; later calls do nothing.
QUENVAR_APP_EXPORT void installKeyboardFocus();

}  // namespace quenvar

// Sideways strips (a row of chips that scrolls sideways when it does not fit): the mouse's
// ordinary wheel scrolls them along. A scroll area hands a vertical turn to its vertical bar,
// which such a strip has none of, so without this only a sideways wheel or the thin bar reached
// the chips out of view.
//
// scrollSidewaysOnWheel(area): over the area (its chips included), a turn of the wheel away from
// the user moves the strip one step towards its reading end, towards the user one back; a
// sideways turn keeps its own way. While everything fits (or at either end) the wheel goes on to
// the page that holds the strip, so the page still scrolls over it.
#pragma once

#include "ui/app_export.h"

class QAbstractScrollArea;

namespace quenvar {

QUENVAR_APP_EXPORT void scrollSidewaysOnWheel(QAbstractScrollArea* area);

}  // namespace quenvar

// A frameless scroll area that lets the page show through and never scrolls sideways.
#pragma once

#include "ui/app_export.h"

class QScrollArea;
class QWidget;

namespace quenvar {

QUENVAR_APP_EXPORT QScrollArea* transparentScrollArea(QWidget* parent);

}  // namespace quenvar

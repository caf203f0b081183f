// paragraph: a label of running text in the widget's language - a catalogue text, word-wrapped,
// shown as plain text and written again when the language changes - and setTextColour, which
// gives a label one colour of its own (an error line, a hint); styledLabel, a one-line label in a
// text style of the theme.
//
//   column->addWidget(paragraph(texts::sync::issuesNote, QStringLiteral("sync.issues.note")));
#pragma once

#include "localization/text.h"
#include "ui/app_export.h"

#include <QColor>
#include <QString>

class QLabel;

namespace quenvar {

QUENVAR_APP_EXPORT QLabel* paragraph(const Text& text, const QString& key = {});
QUENVAR_APP_EXPORT void setTextColour(QLabel* label, const QColor& colour);

// A label of plain text in a text style ("titleSmall", "bodySmall", ...), optionally with a tone
// and weight: a WrappedLabel, on one line until it is given word wrap.
QUENVAR_APP_EXPORT QLabel* styledLabel(const QString& text, const char* textStyle,
                                       const QString& tone = {}, const QString& weight = {});

}  // namespace quenvar

// The text a reader of a PDF finds when it searches or copies: each embedded font of a PDF maps
// its glyphs back to characters (its ToUnicode map). Qt's PDF writer builds that map from the
// font's character table alone, so a glyph that only shaping reaches (the joined forms of ګ ټ ړ ښ
// and most other Pashto and Dari letters, a lam-alef) reads back as a presentation form, as the
// wrong character or as nothing.
//
// PdfTextLayer is told every text the PDF draws, with its font. Once the PDF is written,
// `applyTo` shapes those texts as Qt shaped them for drawing, learns which characters each glyph
// stands for (the characters of its cluster; a ligature stands for several), finds each glyph in
// the embedded subset fonts by its outline and advance, and rewrites each font's ToUnicode map:
// glyphs it knows get their characters, the others keep the entries Qt wrote. Readers spread the
// characters of one glyph over it from left to right and read right-to-left text from the
// right, so a right-to-left ligature's characters are stored in reverse. The file's
// cross-reference table is rewritten to the new offsets. A file it cannot read (not written by
// QPdfWriter, compressed object streams, no TrueType subsets) is left as it is.
#pragma once

#include "ui/app_export.h"

#include <QByteArray>
#include <QFont>
#include <QSet>
#include <QString>

#include <vector>

namespace quenvar {

class QUENVAR_APP_EXPORT PdfTextLayer {
 public:
  // A text drawn in `font` (lines separated by "\n"). Repeated words cost nothing more.
  void add(const QFont& font, const QString& text);
  // Rewrites the glyph-to-text maps of `pdf`'s fonts from the texts added; gives whether it
  // changed the file.
  bool applyTo(QByteArray& pdf) const;

 private:
  struct FontWords {
    QFont font;
    QSet<QString> words;
  };
  std::vector<FontWords> fonts_;
};

}  // namespace quenvar

// BusinessTile: one business as the business list and the hidden businesses show it - a card with
// a round avatar (the first character of the name in upper case, white on navy), the name in
// weight 600 and the subtitle (the base currency code, " · " and "this device only" for a
// device-mode business, or the localized role for a server business), and an optional widget at
// its end. The tile takes the focus; a click, Enter or Space activates it (only when it was made
// activatable).
//
// Keys: the tile carries the key given; its name "<key>.name", its subtitle "<key>.subtitle".
#pragma once

#include "core/business_summary.h"
#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QString>

class QScrollArea;

namespace quenvar {

// The first grapheme of the name in upper case ("?" for an empty name).
QUENVAR_APP_EXPORT QString avatarLetter(const QString& name);
// The subtitle of a business in `language`.
QUENVAR_APP_EXPORT QString businessSubtitle(AppLanguage language, const BusinessSummary& business);

// A scroll area showing `content` at the top, centred and at most `maxWidth` wide, with
// `bottomPadding` free below it.
QUENVAR_APP_EXPORT QScrollArea* topAlignedList(QWidget* content, int maxWidth, int bottomPadding,
                                               QWidget* parent = nullptr);

class QUENVAR_APP_EXPORT BusinessTile final : public QFrame {
  Q_OBJECT
 public:
  BusinessTile(const BusinessSummary& business, const QString& key, QWidget* trailing,
               bool activatable, QWidget* parent = nullptr);

 Q_SIGNALS:
  void activated();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool activatable_;
};

}  // namespace quenvar

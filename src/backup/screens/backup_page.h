// The page frame of the backup and import screens and their clickable card rows.
//
// BackupPage: the shared page frame (PageFrame: back arrow, title, body at most 860 units wide)
// around a scrolling column. CardRow: a card with an icon, a title, a
// text and an optional chevron that acts as one button (click, Enter or Space; focusable).
#pragma once

#include "core/line_glyph.h"
#include "localization/text.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QStyle>

class QLabel;
class QVBoxLayout;

namespace quenvar {

class Router;

class QUENVAR_APP_EXPORT BackupPage final : public QWidget {
  Q_OBJECT
 public:
  BackupPage(Router& router, const Text& title, QWidget* parent = nullptr);
  QWidget* body() const { return body_; }
  QVBoxLayout* bodyLayout() const { return bodyLayout_; }

 private:
  QWidget* body_;
  QVBoxLayout* bodyLayout_;
};

class QUENVAR_APP_EXPORT CardRow final : public QFrame {
  Q_OBJECT
 public:
  CardRow(LineGlyph icon, bool chevron, QWidget* parent = nullptr);
  QLabel* titleLabel() const { return title_; }
  QLabel* textLabel() const { return text_; }

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QLabel* title_;
  QLabel* text_;
};

// A card frame (role "card") with a vertical layout of the usual margins.
QUENVAR_APP_EXPORT QFrame* backupCard(QWidget* parent, QVBoxLayout** layout);
// A label with a text style and an optional tone, word-wrapped.
QUENVAR_APP_EXPORT QLabel* backupLabel(QWidget* parent, const char* textStyle,
                                       const char* tone = nullptr);

}  // namespace quenvar

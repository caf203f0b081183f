// The pieces the settings screen and its sections are made of.
//
// SettingsCard    a card (role "card") that opens with its title in the medium title style at
//                 weight 600 and then holds rows, one under the other.
// SettingsRow     one row of a card: a leading icon, a title, an optional subtitle and trailing
//                 controls. A row that leads somewhere shows a chevron (pointing along the
//                 reading direction), takes the keyboard focus and is activated by a click,
//                 Enter or Space (signal activated). A switch row carries a QCheckBox at its end
//                 (settingsSwitch) that a click anywhere on the row also toggles.
// SegmentedButtons one choice among a few, as a row of checkable buttons; the chosen one is
//                 tonal, the others outlined. Choosing another emits chosen(index); the buttons
//                 are keyed "<key>.<name>". `setGlyphs` gives each a line icon in the colour of
//                 its text (the chosen one's on its tonal fill), following the theme.
//
// Every text these pieces show is plain text.
#pragma once

#include "core/line_glyph.h"
#include "ui/app_export.h"

#include <QFrame>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace quenvar {

class QUENVAR_APP_EXPORT SettingsRow final : public QFrame {
  Q_OBJECT
 public:
  SettingsRow(LineGlyph glyph, const QString& title, QWidget* parent = nullptr);

  QLabel* title() const { return title_; }
  QLabel* setSubtitle(const QString& text);
  QLabel* subtitle() const { return subtitle_; }
  void addTrailing(QWidget* widget);
  // Makes the row lead somewhere: a chevron at its end (unless `chevron` is false), focus, and
  // activation by click, Enter or Space.
  void setClickable(bool clickable, bool chevron = true);
  bool clickable() const { return clickable_; }
  // Shows the title and the icon in the theme's error colour.
  void setDanger();
  // Puts a switch at the row's end, keyed `key`; a click on the row toggles it.
  QCheckBox* addSwitch(const QString& key, bool checked);
  // The title and subtitle are written left to right whatever the language (names, addresses).
  void setTextLeftToRight();

 Q_SIGNALS:
  void activated();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Texts start at the reading start of the row whatever their own script (a Latin name in a
  // right-to-left row stays on the right).
  void alignTexts();
  // The row's icon in `color`, mirrored with the row when it points along the reading direction.
  void paintIcon(const QColor& color);

  LineGlyph glyph_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* subtitle_ = nullptr;
  QVBoxLayout* text_;
  QHBoxLayout* trailing_;
  QCheckBox* switch_ = nullptr;
  bool clickable_ = false;
};

class QUENVAR_APP_EXPORT SettingsCard final : public QFrame {
  Q_OBJECT
 public:
  SettingsCard(const QString& title, QWidget* parent = nullptr);
  // `alignment` keeps a control at its own width (a radio button answers clicks on its label only).
  void add(QWidget* row, Qt::Alignment alignment = {});
  QLabel* title() const { return title_; }

 private:
  QLabel* title_;
  QVBoxLayout* rows_;
};

class QUENVAR_APP_EXPORT SegmentedButtons final : public QWidget {
  Q_OBJECT
 public:
  // `names` key the buttons ("<key>.<name>"); `labels` are their texts, in the same order.
  SegmentedButtons(const QString& key, const QStringList& names, const QStringList& labels,
                   int chosen, QWidget* parent = nullptr);
  int chosen() const { return chosen_; }
  QPushButton* button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
  // One glyph a button, in the buttons' order.
  void setGlyphs(std::vector<LineGlyph> glyphs, int size);

 Q_SIGNALS:
  void chosenChanged(int index);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void mark(int index);
  // Joins the buttons into one bar: round outer ends (which are left and right follows the
  // reading direction), square inner edges, 40 high, the same in every selector.
  void shape();
  // The buttons' icons in the colours of their state and the current theme.
  void paintGlyphs();

  std::vector<QPushButton*> buttons_;
  int chosen_;
  std::vector<LineGlyph> glyphs_;
  int glyphSize_ = 18;
};

}  // namespace quenvar

// The application's visual identity: the logo, the brand block and the splash page.
//
// paintQuenvarLogo draws the logo on a square of the given edge: a navy rounded square (the seed
// colour), three green bars (the secondary colour) rising from left to right, the left ones
// paler, and a white trend line that climbs across them to a white dot at its upper right end.
// The logo is the same in both brightnesses and in every language (it is a picture, not text, so
// it is not mirrored).
#pragma once

#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QTimer;

namespace quenvar {

// The display name: "Tolumbra", or "تولمبرا" for Dari and Pashto.
QUENVAR_APP_EXPORT QString appDisplayName(AppLanguage language);

// Draws the logo into the square (0, 0, size, size) of the painter's current coordinates.
QUENVAR_APP_EXPORT void paintQuenvarLogo(QPainter& painter, double size);

// A square box of `size` logical units with the logo painted in it.
class QUENVAR_APP_EXPORT QuenvarLogo final : public QWidget {
  Q_OBJECT
 public:
  explicit QuenvarLogo(int size, QWidget* parent = nullptr);
  int logoSize() const { return size_; }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int size_;
};

// A centred column as small as its content: the logo (72), a gap of 12, the display name in the
// small headline style, weight 700, in the primary colour, and, when a subtitle is given, a gap
// of 4 and the subtitle in the medium body style in the on-surface-variant colour.
// Keys: "brand.logo", "brand.name", "brand.subtitle".
class QUENVAR_APP_EXPORT QuenvarBrand final : public QWidget {
  Q_OBJECT
 public:
  explicit QuenvarBrand(std::optional<QString> subtitle = std::nullopt, QWidget* parent = nullptr);

  QLabel* nameLabel() const { return name_; }
  QLabel* subtitleLabel() const { return subtitle_; }  // null without a subtitle

 protected:
  void changeEvent(QEvent* event) override;

 private:
  QLabel* name_;
  QLabel* subtitle_ = nullptr;
};

// A spinning circular progress indicator in the primary colour. It turns only while shown.
class QUENVAR_APP_EXPORT CircularProgress final : public QWidget {
  Q_OBJECT
 public:
  explicit CircularProgress(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {40, 40}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer* timer_;
  int step_ = 45;  // starts with a long arc
};

// The page of the route "/": on a plain page, centred, the brand block without subtitle, a gap of
// 24 and a circular progress indicator. While the start-up builds the stored figures of the
// book it opens (showPreparing), a line under the indicator says how far it is ("Preparing your
// books... 37%", in the interface's digits); a start that builds nothing never shows it. Keys:
// "splash", "splash.progress", "splash.preparing".
class QUENVAR_APP_EXPORT SplashScreen final : public QWidget {
  Q_OBJECT
 public:
  explicit SplashScreen(QWidget* parent = nullptr);

  // Shows the line with the share done (0 to 1), as a whole percentage.
  void showPreparing(double share);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void showPercent();

  QLabel* preparing_;
  int percent_ = -1;  // none shown yet
};

}  // namespace quenvar

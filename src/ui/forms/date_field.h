// DateField: a date input that cannot be typed into: its label, then a field with the date by
// formatDate at the reading start and a calendar icon at the reading end (in the widget's
// direction); a click (or Space/Enter) opens pickDate; a picked date is shown and emitted; a
// dismissed picker changes nothing. An optional field shows no date until one is picked. Key:
// given by the caller.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/text.h"
#include "ui/app_export.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace quenvar {

class QUENVAR_APP_EXPORT DateField final : public QWidget {
  Q_OBJECT
 public:
  DateField(std::chrono::year_month_day date, const Text& label, QWidget* parent = nullptr);
  // A field that may stay without a date: until one is picked it shows its label over an empty
  // field, and its picker opens at `openAt()`.
  DateField(std::optional<std::chrono::year_month_day> date,
            std::function<std::chrono::year_month_day()> openAt, const Text& label,
            QWidget* parent = nullptr);

  // The date shown (for a field without one, where its picker would open).
  std::chrono::year_month_day date() const { return empty_ ? openAt_() : date_; }
  bool hasDate() const { return !empty_; }
  void setDate(std::chrono::year_month_day date);
  QPushButton* button() const { return button_; }
  // The date as shown.
  QString text() const;
  // Opens the picker and applies its answer; completes when it closes.
  QCoro::Task<void> pick();

 Q_SIGNALS:
  void dateChanged(std::chrono::year_month_day date);

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  // The date's colour and the icon, from the theme.
  void refreshColours();
  std::chrono::year_month_day date_;
  bool empty_ = false;
  std::function<std::chrono::year_month_day()> openAt_;
  const Text* label_;
  QLabel* caption_;
  QPushButton* button_;
  QLabel* shown_;
  QLabel* icon_;
  QRgb iconColor_ = 0;  // what the icon was drawn with
  qreal iconRatio_ = 0;
  bool subscribed_ = false;
  bool restylePending_ = false;
};

}  // namespace quenvar

// DateField: a date input that cannot be typed into: its label, then a field with the date by
// formatDate at the reading start and a calendar icon at the reading end (in the widget's
// direction); a click (or Space/Enter) opens pickDate; a picked date is shown and emitted; a
// dismissed picker changes nothing. Key: given by the caller.
#pragma once

// QCoro first: Qt's moc reads <concepts> only after it.
#include <QCoroTask>

#include "localization/text.h"
#include "ui/app_export.h"

#include <QString>
#include <QWidget>

#include <chrono>

class QLabel;
class QPushButton;

namespace quenvar {

class QUENVAR_APP_EXPORT DateField final : public QWidget {
  Q_OBJECT
 public:
  DateField(std::chrono::year_month_day date, const Text& label, QWidget* parent = nullptr);

  std::chrono::year_month_day date() const { return date_; }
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
  std::chrono::year_month_day date_;
  const Text* label_;
  QLabel* caption_;
  QPushButton* button_;
  QLabel* shown_;
  QLabel* icon_;
  bool subscribed_ = false;
};

}  // namespace quenvar

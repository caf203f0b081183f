// The router's own pages: "not found", "too many redirects" and the placeholder of a screen
// that has no page yet; and the plain shell used when the application gives none.
#pragma once

#include "localization/app_localizations.h"
#include "ui/navigation/router.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quenvar {

// A centred title, a message with one placeholder and, when given an action, a button that
// leads to the start page. Its texts follow retranslate().
class RouterMessagePage final : public QWidget {
  Q_OBJECT
 public:
  struct Content {
    const Text* title = nullptr;  // none: no title
    const Text* message = nullptr;
    const char* placeholder = "";  // the message's placeholder name
    QString value;                 // its value
  };

  RouterMessagePage(const QString& objectName, Content content, std::function<void()> toStart,
                    const AppLocalizations& l10n);
  void retranslate(const AppLocalizations& l10n);

 private:
  Content content_;
  QLabel* title_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* toStart_ = nullptr;
};

// The shell when the application gives none: the current branch's view and nothing else.
class PlainShell final : public ShellHost {
  Q_OBJECT
 public:
  explicit PlainShell(QWidget* parent = nullptr);
  void setBranchViews(const QList<QWidget*>& views) override;
  void setCurrentBranch(int index) override;

 private:
  QStackedWidget* stack_;
};

}  // namespace quenvar

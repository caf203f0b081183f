// The labels of Qt's standard text-edit context menus (cut, copy, paste, select all) in the
// interface language.
//
// Qt brings English labels, and Dari ones where its own translations are installed (Debian's
// qt6-translations-l10n); Pashto has none, so the Pashto labels come from the catalogue
// (texts::controls), and so do the Dari ones when Qt's translation file is missing. The file
// dialog's labels, buttons, column heads and the like come from the catalogue in Dari and Pashto
// (texts::app); Qt's other texts are Persian for Dari and for Pashto, English without the file. The
// translator also tells Qt the layout direction of the language, so that Qt's own direction
// detection agrees with ours.
#pragma once

#include "services/app_enums.h"
#include "ui/app_export.h"

#include <QTranslator>

namespace quenvar {

class QUENVAR_APP_EXPORT ControlLabelTranslator final : public QTranslator {
  Q_OBJECT
 public:
  // `withLabels`: answer the menu labels from the catalogue (false when Qt's own translation of
  // the language is installed).
  ControlLabelTranslator(AppLanguage language, bool withLabels, QObject* parent = nullptr);

  QString translate(const char* context, const char* sourceText,
                    const char* disambiguation = nullptr, int n = -1) const override;
  bool isEmpty() const override { return false; }
  AppLanguage language() const { return language_; }

 private:
  AppLanguage language_;
  bool withLabels_;
};

// Installs the control labels of `language` in the application, replacing those of an earlier
// language.
QUENVAR_APP_EXPORT void installControlLabels(AppLanguage language);

}  // namespace quenvar

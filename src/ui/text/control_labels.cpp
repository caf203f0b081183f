#include "ui/text/control_labels.h"

#include "localization/texts/app_texts.h"
#include "localization/texts/localization_texts.h"
#include "ui/text/app_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include <cstring>

namespace quenvar {
namespace {

// The menus whose labels are ours: the line edit's and the one of the rich and plain text edits.
bool isEditMenu(const char* context) {
  return std::strcmp(context, "QLineEdit") == 0 || std::strcmp(context, "QWidgetTextControl") == 0;
}

const Text* labelOf(const QString& source) {
  QString plain = source;
  plain.remove(QLatin1Char('&'));
  if (plain == QLatin1String("Cut")) return &texts::controls::cut;
  if (plain == QLatin1String("Copy")) return &texts::controls::copy;
  if (plain == QLatin1String("Paste")) return &texts::controls::paste;
  if (plain.compare(QLatin1String("Select All"), Qt::CaseInsensitive) == 0) {
    return &texts::controls::selectAll;
  }
  return nullptr;
}

// Qt's file dialog's texts that the catalogue gives in Dari and Pashto (Qt's own are Iranian
// Persian, or none): its labels, buttons, tool tips, menu, column heads and the computer's name.
struct ChooserText {
  const char* context;
  const char* source;
  const Text* text;
};
constexpr ChooserText kChooserTexts[] = {
    {"QFileDialog", "Look in:", &texts::app::chooserLookIn},
    {"QFileDialog", "File &name:", &texts::app::chooserFileName},
    {"QFileDialog", "Files of type:", &texts::app::chooserFileType},
    {"QFileDialog", "&Open", &texts::app::chooserOpen},
    {"QFileDialog", "&Save", &texts::app::chooserSave},
    {"QFileDialog", "&Choose", &texts::app::chooserChoose},
    {"QFileDialog", "Back", &texts::app::chooserBack},
    {"QFileDialog", "Forward", &texts::app::chooserForward},
    {"QFileDialog", "Parent Directory", &texts::app::chooserParent},
    {"QFileDialog", "Create New Folder", &texts::app::chooserNewFolder},
    {"QFileDialog", "&New Folder", &texts::app::chooserNewFolder},
    {"QFileDialog", "New Folder", &texts::app::chooserNewFolder},
    {"QFileDialog", "List View", &texts::app::chooserListView},
    {"QFileDialog", "Detail View", &texts::app::chooserDetailView},
    {"QFileDialog", "&Rename", &texts::app::chooserRename},
    {"QFileDialog", "&Delete", &texts::app::chooserDelete},
    {"QFileDialog", "Show &hidden files", &texts::app::chooserShowHidden},
    {"QFileSystemModel", "Computer", &texts::app::chooserComputer},
    {"QFileSystemModel", "Name", &texts::app::chooserName},
    {"QFileSystemModel", "Size", &texts::app::chooserSize},
    {"QFileSystemModel", "Type", &texts::app::chooserType},
    {"QFileSystemModel", "Date Modified", &texts::app::chooserModified},
    {"QAbstractFileIconProvider", "Folder", &texts::app::chooserFolder},
    {"QPlatformTheme", "Cancel", &texts::app::chooserCancel},
};

const Text* chooserTextOf(const char* context, const char* source) {
  for (const ChooserText& entry : kChooserTexts) {
    if (std::strcmp(context, entry.context) == 0 && std::strcmp(source, entry.source) == 0) {
      return entry.text;
    }
  }
  return nullptr;
}

// The translators are children of the application object, found again by name.
const QString kLabelsName = QStringLiteral("quenvar.controlLabels");
const QString kQtOwnName = QStringLiteral("quenvar.qtTranslations");

void removeTranslatorNamed(QCoreApplication* app, const QString& name) {
  if (auto* old = app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
}

}  // namespace

ControlLabelTranslator::ControlLabelTranslator(AppLanguage language, bool withLabels,
                                               QObject* parent)
    : QTranslator(parent), language_(language), withLabels_(withLabels) {}

QString ControlLabelTranslator::translate(const char* context, const char* sourceText,
                                          const char* /*disambiguation*/, int /*n*/) const {
  if (context == nullptr || sourceText == nullptr) return {};
  if (std::strcmp(context, "QGuiApplication") == 0 &&
      std::strcmp(sourceText, "QT_LAYOUT_DIRECTION") == 0) {
    return isRightToLeft(language_) ? QStringLiteral("RTL") : QStringLiteral("LTR");
  }
  if (language_ == AppLanguage::english) return {};
  if (const Text* chooser = chooserTextOf(context, sourceText)) return textFor(language_, *chooser);
  if (!withLabels_ || !isEditMenu(context)) return {};
  // The menus append the shortcut after a tab ("Cu&t\tCtrl+X"); only the label is looked up.
  const QString source = QString::fromUtf8(sourceText);
  if (const Text* label = labelOf(source.section(QLatin1Char('\t'), 0, 0))) {
    return textFor(language_, *label);
  }
  return {};
}

void installControlLabels(AppLanguage language) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) return;
  removeTranslatorNamed(app, kLabelsName);
  removeTranslatorNamed(app, kQtOwnName);

  // Qt's own texts (the file choosers, the standard buttons) in Persian for Dari, and for Pashto
  // too, for which Qt has no translation: Persian is the nearest it has. The Pashto menu labels
  // still come from the catalogue.
  bool qtHasLabels = false;
  if (language != AppLanguage::english) {
    auto* own = new QTranslator(app);
    if (own->load(QLocale(QStringLiteral("fa")), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      own->setObjectName(kQtOwnName);
      QCoreApplication::installTranslator(own);
      qtHasLabels = language == AppLanguage::dari;
    } else {
      delete own;
    }
  }
  auto* labels = new ControlLabelTranslator(language, !qtHasLabels, app);
  labels->setObjectName(kLabelsName);
  QCoreApplication::installTranslator(labels);
}

}  // namespace quenvar

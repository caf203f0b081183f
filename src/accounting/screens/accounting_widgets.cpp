/*
 * Stateless helpers for the accounting screens: they wrap a screen in its page, order the
 * characters of a title for the page's direction, and answer yes or no about an event or a
 * permission.
 */
#include "accounting/screens/accounting_widgets.h"

#include "ui/text/bidi_text.h"
#include "ui/theme/quenvar_theme.h"

#include <QVBoxLayout>

namespace quenvar {

PageFrame* fillWithPage(QWidget* screen, const Text& title, QWidget* body,
                        PageFrame::Options options) {
  auto* page = new PageFrame(title, body, std::move(options));
  auto* outer = new QVBoxLayout(screen);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(page);
  return page;
}

QWidget* waitingBody() {
  auto* body = new QWidget;
  (new QVBoxLayout(body))->addWidget(new BusySpinner, 1, Qt::AlignCenter);
  return body;
}

QString codeTitle(const QWidget* context, const std::string& code, const std::string& name) {
  const QString title =
      QString::fromStdString(code) + partSeparator(context) + QString::fromStdString(name);
  if (!context->isRightToLeft()) return title;
  // U+200F, the first strong character, gives the paragraph its direction; U+2066 and U+2069 open
  // and close the isolate, so the code stays to the left of the name.
  return QChar(0x200F) + (QChar(0x2066) + title + QChar(0x2069));
}

bool changesTexts(const QEvent* event) {
  const QEvent::Type type = event->type();
  return type == QEvent::LanguageChange || type == QEvent::LocaleChange ||
         type == QEvent::LayoutDirectionChange;
}

bool mayDo(const std::optional<BusinessSummary>& business, const char* permission) {
  // The optional is tested first, so an empty one is not dereferenced.
  return business && BusinessPermissions::can(*business, permission);
}

}  // namespace quenvar

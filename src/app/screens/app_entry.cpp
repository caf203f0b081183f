#include "app/screens/app_entry.h"

#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The first page until the routed application takes over.
QWidget* buildPlaceholderPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName("app.placeholder");
  auto* layout = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Tolumbra"), page);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  font.setPointSizeF(font.pointSizeF() * 2);
  title->setFont(font);
  layout->addWidget(title);
  return page;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int quenvar_app_main(QuenvarHost* host) {
  if (!host || host->abiVersion != kQuenvarHostAbiVersion || !host->window) return 1;
  QWidget* window = host->window;
  if (!window->layout()) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  window->layout()->addWidget(buildPlaceholderPage(window));
  return 0;
}

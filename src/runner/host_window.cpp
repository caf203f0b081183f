#include "runner/host_window.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

#include "app/screens/app_entry.h"
#include "runner/portable/engine_project.h"

namespace quenvar::runner {

HostWindow::HostWindow(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
  QCoreApplication::instance()->installEventFilter(this);
  for (const auto& a : arguments_) argv_.push_back(a.c_str());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

HostWindow::~HostWindow() {
  // The application's widgets live in this window and their code in the library: destroy them
  // before the library goes.
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) delete child;
}

bool HostWindow::create(const QString& title, QPoint origin, QSize size) {
  setWindowTitle(title);
  outerSize_ = size;
  resize(size);
  move(origin);
  registerNativePlugins(channels_);
  return startApplication();
}

bool HostWindow::startApplication() {
  // Resolved against the program's own folder, never the working directory.
  QString path;
  try {
    path = QString::fromStdString(
        resolvedEngineProject(QCoreApplication::applicationFilePath().toStdString())
            .appLibraryPath);
  } catch (const std::invalid_argument& e) {
    lastError_ = QString::fromUtf8(e.what());
    return false;
  }
  library_.setFileName(path);
  if (!library_.load()) {
    lastError_ = library_.errorString();
    return false;
  }
  auto entry = reinterpret_cast<QuenvarEntryPoint>(library_.resolve(kQuenvarEntryPointName));
  if (!entry) {
    lastError_ = QStringLiteral("entry point not found in ") + path;
    return false;
  }
  QuenvarHost host{kQuenvarHostAbiVersion, this, &channels_, static_cast<int>(argv_.size()),
                   argv_.data()};
  if (entry(&host) != 0) {
    lastError_ = QStringLiteral("the application did not start");
    return false;
  }
  return true;
}

void HostWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!framed_) {
    // The size given is the outer size: take the frame off once the platform reports it.
    framed_ = true;
    QSize frame = frameGeometry().size() - geometry().size();
    if (!frame.isEmpty()) resize(outerSize_ - frame);
  }
}

bool HostWindow::eventFilter(QObject* watched, QEvent* event) {
  // The first paint of any widget of this window: opaque content may cover the window itself,
  // which then never paints.
  if (!firstFrame_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    firstFrame_ = true;
    QCoreApplication::instance()->removeEventFilter(this);
    QTimer::singleShot(0, this, [this] { Q_EMIT firstFrameDrawn(); });
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace quenvar::runner

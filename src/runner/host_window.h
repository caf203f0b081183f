// The runner's one top-level window. It loads the application library from the folder "data"
// beside the program, hands it the window and the plug-in channels, and quits the program when
// closed.
#pragma once

#include <QLibrary>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/channels.h"

namespace quenvar::runner {

class HostWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HostWindow(std::vector<std::string> arguments);
  ~HostWindow() override;

  // Creates the window with its outer size (frame included) at `origin`, loads the application
  // library and starts it. False when the library or its entry point cannot be loaded or the
  // application refuses to start; the window is then not shown.
  bool create(const QString& title, QPoint origin, QSize size);
  void setQuitOnClose(bool quit) { setAttribute(Qt::WA_QuitOnClose, quit); }
  const QString& lastError() const { return lastError_; }
  ChannelRegistry& channels() { return channels_; }

 Q_SIGNALS:
  void firstFrameDrawn();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool startApplication();

  std::vector<std::string> arguments_;
  std::vector<const char*> argv_;
  ChannelRegistry channels_;
  QLibrary library_;
  QString lastError_;
  QSize outerSize_;
  bool framed_ = false;
  bool firstFrame_ = false;
};

// Registers the seven native plug-ins on their channels, in their fixed order: audio,
// connectivity, secure storage, local authentication, printing, URL launching, sharing.
void registerNativePlugins(ChannelRegistry& registry);

}  // namespace quenvar::runner

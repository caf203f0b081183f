/*
 * Runs the Qt application behind a table of C functions and adapts plug-in channels and PDF pages
 * to the same interface. Creating a view controller makes the QApplication if needed, builds the
 * view and starts the application in it; the engine inside that controller then supplies
 * registrars, through which plug-ins add handlers to its channel registry. The handles given out
 * are plain casts of the objects behind them, so each must come back to the functions of its own
 * kind. Destroying the controller ends its view, engine and registrars together; PDF documents are
 * independent of it and are closed on their own.
 */
#include "app/screens/engine_embedding.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QtPdf/QPdfDocument>
#include <nlohmann/json.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "app/screens/app_entry.h"
#include "platform/json_read.h"

#ifdef _WIN32
#include <windows.h>
#endif

// Starts the application in the host's view; any result but 0 makes createViewController give up.
extern "C" int quenvar_app_main(QuenvarHost* host);

namespace quenvar {
namespace {

using Json = nlohmann::ordered_json;

// The registry is borrowed from the Engine that owns this registrar.
struct Registrar {
  std::string pluginName;
  ChannelRegistry* registry;
};

// Watches the first paint of any widget of the view, as the frame the runner waits for.
class FrameWatcher : public QObject {
 public:
  explicit FrameWatcher(QWidget* view) : view_(view) {}

  // Holds one request at a time: a second call before the frame replaces the first. The filter
  // sits on the application object because paints of all the view's descendants must be seen, not
  // just those of the view itself.
  void callAfterNextFrame(QuenvarCallback callback, void* data) {
    callback_ = callback;
    data_ = data;
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Dialogs and menus are windows of their own, so window() differs from the view and their
    // paints do not count.
    if (callback_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == view_) {
      QCoreApplication::instance()->removeEventFilter(this);
      // The filter runs before the widget has painted, so the callback waits for the next turn of
      // the event loop. Bound to this object, the timer is dropped if the watcher is deleted
      // first.
      QTimer::singleShot(0, this, [this] {
        QuenvarCallback callback = callback_;
        // Cleared before the call, so that the callback can ask for another frame without its
        // request being wiped.
        callback_ = nullptr;
        if (callback) callback(data_);
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget* view_;
  QuenvarCallback callback_ = nullptr;
  void* data_ = nullptr;
};

// Members are destroyed in reverse order, so the registrars go before the registry they point to.
struct Engine {
  ChannelRegistry channels;
  std::vector<std::unique_ptr<Registrar>> registrars;
  std::unique_ptr<FrameWatcher> frames;
};

struct Controller {
  Engine engine;
  std::vector<std::string> arguments;
  // Points into the strings of `arguments`, which must not change once this is filled.
  std::vector<const char*> argv;
  QPointer<QWidget> view;

  // The watcher keeps a bare pointer to the view and so goes first. The engine is a member and is
  // destroyed after this body, which keeps the registry alive while the widgets are deleted.
  ~Controller() {
    // The application's widgets (and their code's objects) go before the registry they use.
    engine.frames.reset();
    delete view.data();
  }
};

// The process's one Qt application, made from the project's arguments when none exists.
bool ensureApplication(const QuenvarEngineProject& project) {
  // An application made elsewhere is accepted only if it is a QApplication; a core or GUI-only one
  // gives false, as widgets could not run.
  if (QCoreApplication::instance())
    return qobject_cast<QApplication*>(QCoreApplication::instance());
  // QApplication keeps referring to argc and argv, so these are static and outlive the call.
  static std::vector<std::string> texts;
  static std::vector<char*> argv;
  static int argc = 0;
  texts.assign(1, "quenvar");
  for (int i = 0; i < project.argumentCount; ++i) texts.emplace_back(project.arguments[i]);
  // The pointers are taken only after every text is in place, since a growing vector would move
  // the strings. Two project arguments give argc 3 with the program name, and argv four entries
  // with the closing null.
  for (auto& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  argc = static_cast<int>(texts.size());
  new QApplication(argc, argv.data());  // lives as long as the process
  QApplication::setOrganizationName(QStringLiteral("com.quenvarapp"));
  QApplication::setApplicationName(QStringLiteral("QUENVAR"));
  QApplication::setApplicationVersion(QStringLiteral(QUENVAR_VERSION_FULL));
  return true;
}

Controller* of(QuenvarViewController* controller) {
  return reinterpret_cast<Controller*>(controller);
}
Engine* of(QuenvarEngine* engine) { return reinterpret_cast<Engine*>(engine); }

// Looks the query up at run time, so that a system without the library or the function still
// works; every failure ends at 96.
uint32_t dpiForMonitor(void* monitor) {
#ifdef _WIN32
  using Query = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  uint32_t dpi = 0;
  if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
    auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
    UINT x = 0, y = 0;
    if (query && SUCCEEDED(query(static_cast<HMONITOR>(monitor), 0, &x, &y))) dpi = x;
    FreeLibrary(shcore);
  }
  return dpi ? dpi : 96;
#else
  Q_UNUSED(monitor);
  const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                              ? QGuiApplication::primaryScreen()
                              : nullptr;
  return screen ? static_cast<uint32_t>(std::lround(screen->logicalDotsPerInch())) : 96;
#endif
}

void resyncOutputStreams() { std::ios::sync_with_stdio(); }

QuenvarViewController* createViewController(int width, int height,
                                            const QuenvarEngineProject* project) {
  if (!project || !ensureApplication(*project)) return nullptr;
  auto controller = std::make_unique<Controller>();
  for (int i = 0; i < project->argumentCount; ++i) {
    controller->arguments.emplace_back(project->arguments[i] ? project->arguments[i] : "");
  }
  // Runs after the list of strings is complete, for the same reason as in ensureApplication. No
  // program name is added here: the host receives just the project's arguments.
  for (const auto& argument : controller->arguments) controller->argv.push_back(argument.c_str());
  auto* view = new QWidget(nullptr, Qt::FramelessWindowHint);
  controller->view = view;
  view->setAttribute(Qt::WA_NativeWindow);
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(0, 0, 0, 0);
  view->resize(width, height);
#ifdef _WIN32
  // The runner makes the view a child of its window: a child's style, not a pop-up's.
  HWND native = reinterpret_cast<HWND>(view->winId());
  SetWindowLongPtrW(native, GWL_STYLE,
                    (GetWindowLongPtrW(native, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
#endif
  controller->engine.frames = std::make_unique<FrameWatcher>(view);
  // The host structure lasts only for the start call, while the registry and the arguments it
  // points to live as long as the controller.
  QuenvarHost host{kQuenvarHostAbiVersion, view, &controller->engine.channels,
                   static_cast<int>(controller->argv.size()), controller->argv.data()};
  // On failure the unique_ptr still owns the controller, so the view and all that was registered
  // go with it.
  if (quenvar_app_main(&host) != 0) return nullptr;
  // Ownership passes to the caller, who ends it with destroyViewController.
  return reinterpret_cast<QuenvarViewController*>(controller.release());
}

void destroyViewController(QuenvarViewController* controller) { delete of(controller); }

QuenvarEngine* viewControllerEngine(QuenvarViewController* controller) {
  return reinterpret_cast<QuenvarEngine*>(&of(controller)->engine);
}

void* viewControllerView(QuenvarViewController* controller) {
  // Empty once the view has been deleted by other code, which then gives a null handle.
  QWidget* view = of(controller)->view;
  return view ? reinterpret_cast<void*>(view->winId()) : nullptr;
}

int handleTopLevelWindowMessage(QuenvarViewController*, void*, uint32_t, uintptr_t, intptr_t,
                                intptr_t*) {
  return 0;  // Qt handles the messages of its own window.
}

// Draws a frame now, off screen: the runner's window stays hidden until it is drawn.
void forceRedraw(QuenvarViewController* controller) {
  QWidget* view = of(controller)->view;
  if (!view) return;
  // A widget not shown yet has had no styling or layout pass, so both are forced before it is
  // drawn.
  view->ensurePolished();
  if (view->layout()) view->layout()->activate();
  if (!view->isVisible()) view->show();
  // The picture is thrown away; grabbing it sends the paint events, which also satisfy a waiting
  // FrameWatcher.
  view->grab();
}

QuenvarRegistrar* registrarForPlugin(QuenvarEngine* engine, const char* pluginName) {
  Engine* self = of(engine);
  // Each registrar is allocated on its own, so handles given out earlier stay valid when the
  // vector grows.
  self->registrars.push_back(
      std::make_unique<Registrar>(Registrar{pluginName ? pluginName : "", &self->channels}));
  return reinterpret_cast<QuenvarRegistrar*>(self->registrars.back().get());
}

void setChannelHandler(QuenvarRegistrar* registrar, const char* channel,
                       QuenvarChannelHandler handler, void* handlerData) {
  // An incomplete registration is ignored without a report to the caller.
  if (!registrar || !channel || !handler) return;
  reinterpret_cast<Registrar*>(registrar)->registry->registerChannel(
      channel, channelHandlerFromPlugin(handler, handlerData));
}

void setNextFrameCallback(QuenvarEngine* engine, QuenvarCallback callback, void* data) {
  if (of(engine)->frames) of(engine)->frames->callAfterNextFrame(callback, data);
}

void reloadSystemFonts(QuenvarEngine*) {
  QCoreApplication::postEvent(QCoreApplication::instance(),
                              new QEvent(QEvent::ApplicationFontChange));
}

const char* interfaceLanguage() {
  // The application sets the default locale to its interface language.
  const QString language = QLocale().name().left(2);
  if (language == QLatin1String("fa")) return "fa";
  if (language == QLatin1String("ps")) return "ps";
  return "en";
}

QPdfDocument* of(QuenvarDocument* document) { return reinterpret_cast<QPdfDocument*>(document); }

QuenvarDocument* openDocument(const char* path) {
  if (!path) return nullptr;
  auto document = std::make_unique<QPdfDocument>(nullptr);
  // A file that loads but has no pages is refused too, so an open document has at least page 0.
  if (document->load(QString::fromUtf8(path)) != QPdfDocument::Error::None ||
      document->pageCount() < 1) {
    return nullptr;
  }
  return reinterpret_cast<QuenvarDocument*>(document.release());
}

int documentPageCount(QuenvarDocument* document) { return of(document)->pageCount(); }

void documentPageSize(QuenvarDocument* document, int page, double* width, double* height) {
  QSizeF size(0, 0);
  // A page outside the document reports 0 by 0; either output pointer may be null.
  if (page >= 0 && page < of(document)->pageCount()) size = of(document)->pagePointSize(page);
  if (width) *width = size.width();
  if (height) *height = size.height();
}

// `pixels` must hold width * 4 bytes for each row without padding: 100 by 50 needs 20000 bytes.
// Pages count from 0, and a result of 0 means nothing was drawn.
int renderDocumentPage(QuenvarDocument* document, int page, int width, int height, void* pixels) {
  if (!pixels || width < 1 || height < 1 || page < 0 || page >= of(document)->pageCount()) {
    return 0;
  }
  const QImage rendered = of(document)->render(page, QSize(width, height));
  if (rendered.isNull()) return 0;
  // On white paper, in the caller's rows: a printer gets no transparency to flatten.
  QImage paper(static_cast<uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
  paper.fill(Qt::white);
  QPainter painter(&paper);
  painter.drawImage(QRect(0, 0, width, height), rendered);
  return 1;
}

void closeDocument(QuenvarDocument* document) { delete of(document); }

// Filled by position, so the entries must keep the order of the fields in QuenvarEngineApi.
const QuenvarEngineApi kApi{
    QUENVAR_ENGINE_ABI_VERSION,
    sizeof(QuenvarEngineApi),
    dpiForMonitor,
    resyncOutputStreams,
    createViewController,
    destroyViewController,
    viewControllerEngine,
    viewControllerView,
    handleTopLevelWindowMessage,
    forceRedraw,
    registrarForPlugin,
    setChannelHandler,
    setNextFrameCallback,
    reloadSystemFonts,
    interfaceLanguage,
    openDocument,
    documentPageCount,
    documentPageSize,
    renderDocumentPage,
    closeDocument,
};

}  // namespace

// The plug-in must answer before its handler returns, because the answer is collected in a local
// variable. `handlerData` is only passed along and has to stay valid while the channel is
// registered.
ChannelHandler channelHandlerFromPlugin(QuenvarChannelHandler handler, void* handlerData) {
  return [handler, handlerData](const std::string& method, const Json& arguments) -> Json {
    struct Answer {
      bool given = false;
      bool succeeded = false;
      std::string code;
      std::string text;
    } answer;
    handler(
        handlerData, method.c_str(), arguments.dump().c_str(),
        [](void* context, int succeeded, const char* code, const char* text) {
          auto* a = static_cast<Answer*>(context);
          if (a->given) return;  // one answer per call
          *a = {true, succeeded != 0, code ? code : "", text ? text : ""};
        },
        &answer);
    // Failures are thrown only after the handler has returned, so no exception crosses the
    // plug-in's C code.
    if (!answer.given) throw ChannelException("plugin_error", "The plug-in gave no answer");
    if (!answer.succeeded) {
      throw ChannelException(answer.code.empty() ? "plugin_error" : answer.code, answer.text);
    }
    try {
      return json::parse(answer.text);
    } catch (const json::JsonReadError&) {
      throw ChannelException("plugin_error", "The plug-in's answer is not JSON");
    }
  };
}

}  // namespace quenvar

extern "C" QUENVAR_APP_EXPORT const QuenvarEngineApi* quenvar_engine_api(void) {
  return &quenvar::kApi;
}

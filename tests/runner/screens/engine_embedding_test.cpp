// The application library's side of the engine interface, driven as the Windows runner drives
// it: a view controller whose view holds the started application, the plug-ins' channels served
// through the C handlers, the callback after the first frame, and what the plug-ins ask of it:
// the interface language and the pages of a PDF drawn for the printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QWidget>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/screens/engine_embedding.h"

namespace {

using Json = nlohmann::ordered_json;

// A plug-in's C handler: "echo" answers its arguments, "fail" a failure with a code, anything
// else a text that is not JSON.
void echoHandler(void* data, const char* method, const char* arguments, QuenvarChannelReply reply,
                 void* context) {
  ++*static_cast<int*>(data);
  const std::string name(method);
  if (name == "echo") {
    reply(context, 1, nullptr, arguments);
  } else if (name == "fail") {
    reply(context, 0, "secure_storage_unavailable", "no keyring");
    reply(context, 1, nullptr, "{}");  // a second answer is ignored
  } else if (name == "silent") {
    return;
  } else {
    reply(context, 1, nullptr, "not json");
  }
}

TEST(EngineEmbedding, PluginChannelsCrossAsJsonWithTheirFailureCodes) {
  int calls = 0;
  const quenvar::ChannelHandler handler = quenvar::channelHandlerFromPlugin(echoHandler, &calls);
  const Json arguments{{"key", "lock.pin"}, {"value", "کابل"}};
  EXPECT_EQ(handler("echo", arguments), arguments);
  try {
    handler("fail", Json::object());
    ADD_FAILURE() << "no failure";
  } catch (const quenvar::ChannelException& e) {
    EXPECT_EQ(e.code(), "secure_storage_unavailable");
    EXPECT_STREQ(e.what(), "no keyring");
  }
  for (const char* method : {"silent", "garbled"}) {
    try {
      handler(method, Json::object());
      ADD_FAILURE() << method;
    } catch (const quenvar::ChannelException& e) {
      EXPECT_EQ(e.code(), "plugin_error") << method;
    }
  }
  EXPECT_EQ(calls, 4);
}

void markFrame(void* data) { ++*static_cast<int*>(data); }

TEST(EngineEmbedding, ViewControllerStartsTheApplicationAndReportsItsFirstFrame) {
  const QuenvarEngineApi* api = quenvar_engine_api();
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->abiVersion, QUENVAR_ENGINE_ABI_VERSION);
  EXPECT_EQ(api->size, sizeof(QuenvarEngineApi));
  EXPECT_GT(api->dpiForMonitor(nullptr), 0u);

  const char* arguments[] = {"two words", ""};
  const QuenvarEngineProject project{
      "/opt/q/data/assets", "/opt/q/data/icudtl.dat", "/opt/q/data/app.so", nullptr, 2, arguments};
  QuenvarViewController* controller = api->createViewController(900, 600, &project);
  ASSERT_NE(controller, nullptr);
  QuenvarEngine* engine = api->viewControllerEngine(controller);
  ASSERT_NE(engine, nullptr);
  // The view is a native window of the controller's size, and the application starts in it.
  QWidget* view = QWidget::find(reinterpret_cast<WId>(api->viewControllerView(controller)));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->size(), QSize(900, 600));
  EXPECT_NE(view->findChild<QWidget*>(QStringLiteral("app.starting")), nullptr);

  // A plug-in registered through its registrar serves its channel; the application reaches it.
  int calls = 0;
  QuenvarRegistrar* registrar = api->registrarForPlugin(engine, "QuenvarLocalAuthPlugin");
  ASSERT_NE(registrar, nullptr);
  api->setChannelHandler(registrar, "quenvar/local_auth", echoHandler, &calls);

  int frames = 0;
  api->setNextFrameCallback(engine, markFrame, &frames);
  api->forceRedraw(controller);
  QElapsedTimer clock;
  clock.start();
  while (frames == 0 && clock.elapsed() < 10000) QApplication::processEvents();
  EXPECT_EQ(frames, 1);
  QApplication::processEvents();
  api->forceRedraw(controller);
  QApplication::processEvents();
  EXPECT_EQ(frames, 1) << "the callback runs once";

  intptr_t result = 0;
  EXPECT_EQ(api->handleTopLevelWindowMessage(controller, nullptr, 0x0010, 0, 0, &result), 0);
  api->reloadSystemFonts(engine);
  api->destroyViewController(controller);
  QApplication::processEvents();
}

// A PDF of two pages: an A4 page whose upper left quarter is black, and an A5 page turned on
// its side.
void writeTwoPages(const QString& path) {
  QPdfWriter writer(path);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setResolution(72);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&writer);
  const QRect page = painter.viewport();
  painter.fillRect(QRect(0, 0, page.width() / 2, page.height() / 2), Qt::black);
  writer.setPageSize(QPageSize(QPageSize::A5));
  writer.setPageOrientation(QPageLayout::Landscape);
  writer.newPage();
  painter.drawText(20, 20, QStringLiteral("2"));
}

TEST(EngineEmbedding, DrawsTheDocumentPagesThePrinterAsksFor) {
  const QuenvarEngineApi* api = quenvar_engine_api();
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString pdf = folder.filePath(QStringLiteral("invoice.pdf"));
  writeTwoPages(pdf);
  QuenvarDocument* document = api->openDocument(pdf.toUtf8().constData());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(api->documentPageCount(document), 2);
  double width = 0, height = 0;
  api->documentPageSize(document, 0, &width, &height);
  EXPECT_NEAR(width, 595.3, 1);
  EXPECT_NEAR(height, 841.9, 1);
  api->documentPageSize(document, 1, &width, &height);
  EXPECT_NEAR(width, 595.3, 1);
  EXPECT_NEAR(height, 419.5, 1);
  api->documentPageSize(document, 2, &width, &height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  // The page at the size asked, in blue-green-red rows on white.
  const int w = 120, h = 170;
  std::vector<unsigned char> pixels(w * h * 4, 0x55);
  ASSERT_NE(api->renderDocumentPage(document, 0, w, h, pixels.data()), 0);
  const auto at = [&](int x, int y) {
    const unsigned char* p = &pixels[(y * w + x) * 4];
    return std::vector<int>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(at(10, 10), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(at(110, 160), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(at(10, 160), (std::vector<int>{255, 255, 255}));
  EXPECT_EQ(api->renderDocumentPage(document, 2, w, h, pixels.data()), 0);
  EXPECT_EQ(api->renderDocumentPage(document, 0, 0, h, pixels.data()), 0);
  api->closeDocument(document);

  // A file that is not a PDF opens nothing.
  const QString text = folder.filePath(QStringLiteral("note.pdf"));
  QFile file(text);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a pdf");
  file.close();
  EXPECT_EQ(api->openDocument(text.toUtf8().constData()), nullptr);
  EXPECT_EQ(api->openDocument(nullptr), nullptr);
}

TEST(EngineEmbedding, InterfaceLanguageIsTheApplicationsLocale) {
  const QLocale before;
  for (const auto& [locale, language] : std::vector<std::pair<QLocale, std::string>>{
           {QLocale(QLocale::Persian, QLocale::Afghanistan), "fa"},
           {QLocale(QLocale::Pashto, QLocale::Afghanistan), "ps"},
           {QLocale(QLocale::English), "en"},
           {QLocale(QLocale::German), "en"}}) {
    QLocale::setDefault(locale);
    EXPECT_EQ(quenvar_engine_api()->interfaceLanguage(), language) << language;
  }
  QLocale::setDefault(before);
}

}  // namespace

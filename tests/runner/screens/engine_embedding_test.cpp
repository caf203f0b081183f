// The application library's side of the engine interface, driven as the Windows runner drives
// it: a view controller whose view holds the started application, the plug-ins' channels served
// through the C handlers, and the callback after the first frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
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

}  // namespace

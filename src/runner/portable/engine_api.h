/* The engine interface: what the Windows runner asks of the library that draws the application.
 *
 * The runner loads the application library ("data\app.so" beside the program), takes this table
 * from its exported function `quenvar_engine_api` and drives it: the DPI of a monitor, a view
 * controller of a given size for the engine project, the engine's view (a child window the runner
 * embeds), a registrar per native plug-in on which the plug-in serves its channel, a callback
 * after the next drawn frame, a forced frame, a font reload and the top-level window messages;
 * for the plug-ins, the application's interface language and the pages of a PDF file the
 * application wrote, drawn at the size the printer needs.
 * The `app` library implements it over Qt; the wine smoke test uses a stand-in.
 *
 * Plain C, so that the runner and the library may come from different compilers. Texts are UTF-8.
 * Window and monitor handles are passed as void*. The library copies what it keeps of the
 * project. Channel calls carry JSON texts both ways; a handler answers exactly once, through the
 * reply function, before it returns. Everything is called on the thread of the message loop. */
#ifndef QUENVAR_RUNNER_ENGINE_API_H
#define QUENVAR_RUNNER_ENGINE_API_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUENVAR_ENGINE_ABI_VERSION 2u
#define QUENVAR_ENGINE_API_SYMBOL "quenvar_engine_api"

typedef struct QuenvarEngineProject {
  const char* assetsPath;
  const char* icuDataPath;
  const char* appLibraryPath;
  const char* entrypoint; /* NULL: the application's default entry point */
  int argumentCount;      /* the command-line arguments after the program name */
  const char* const* arguments;
} QuenvarEngineProject;

typedef struct QuenvarViewController QuenvarViewController;
typedef struct QuenvarEngine QuenvarEngine;
typedef struct QuenvarRegistrar QuenvarRegistrar;
typedef struct QuenvarDocument QuenvarDocument;

/* succeeded != 0: `text` is the JSON result. Otherwise `errorCode` is the failure's stable code
 * and `text` its message. */
typedef void (*QuenvarChannelReply)(void* replyContext, int succeeded, const char* errorCode,
                                    const char* text);
typedef void (*QuenvarChannelHandler)(void* handlerData, const char* method,
                                      const char* argumentsJson, QuenvarChannelReply reply,
                                      void* replyContext);
typedef void (*QuenvarCallback)(void* data);

typedef struct QuenvarEngineApi {
  uint32_t abiVersion; /* QUENVAR_ENGINE_ABI_VERSION */
  uint32_t size;       /* sizeof(QuenvarEngineApi) of the library */

  /* The DPI of a monitor (an HMONITOR); 96 when it cannot be told. */
  uint32_t (*dpiForMonitor)(void* monitor);
  /* After the runner reopened its standard streams on a new console. */
  void (*resyncOutputStreams)(void);

  /* Makes a view controller of width x height physical pixels; NULL when it cannot. */
  QuenvarViewController* (*createViewController)(int width, int height,
                                                 const QuenvarEngineProject* project);
  /* Releases the controller, which shuts its engine down. */
  void (*destroyViewController)(QuenvarViewController* controller);
  QuenvarEngine* (*viewControllerEngine)(QuenvarViewController* controller);
  /* The engine's view, a window (HWND) to embed; NULL when there is none. */
  void* (*viewControllerView)(QuenvarViewController* controller);
  /* Offers a message of the top-level window; non-zero when taken, with *result its answer. */
  int (*handleTopLevelWindowMessage)(QuenvarViewController* controller, void* window,
                                     uint32_t message, uintptr_t wparam, intptr_t lparam,
                                     intptr_t* result);
  void (*forceRedraw)(QuenvarViewController* controller);

  QuenvarRegistrar* (*registrarForPlugin)(QuenvarEngine* engine, const char* pluginName);
  /* Serves `channel` with the handler; `handlerData` must live as long as the engine. */
  void (*setChannelHandler)(QuenvarRegistrar* registrar, const char* channel,
                            QuenvarChannelHandler handler, void* handlerData);
  /* Calls `callback` once, after the next frame has been drawn. */
  void (*setNextFrameCallback)(QuenvarEngine* engine, QuenvarCallback callback, void* data);
  void (*reloadSystemFonts)(QuenvarEngine* engine);

  /* The application's interface language: "fa", "ps" or "en". */
  const char* (*interfaceLanguage)(void);
  /* Opens a PDF file for drawing its pages; NULL when it is not a readable PDF with pages. */
  QuenvarDocument* (*openDocument)(const char* path);
  int (*documentPageCount)(QuenvarDocument* document);
  /* The size of a page (0-based) in points; 0 x 0 for a page the document does not have. */
  void (*documentPageSize)(QuenvarDocument* document, int page, double* width, double* height);
  /* Draws a page scaled to width x height pixels on white into `pixels`: top-down rows of
   * width 32-bit pixels, each blue, green, red and an unused byte. Non-zero when drawn. */
  int (*renderDocumentPage)(QuenvarDocument* document, int page, int width, int height,
                            void* pixels);
  void (*closeDocument)(QuenvarDocument* document);
} QuenvarEngineApi;

typedef const QuenvarEngineApi* (*QuenvarEngineApiEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* QUENVAR_RUNNER_ENGINE_API_H */

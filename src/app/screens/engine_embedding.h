// The application library's side of the engine interface (runner/portable/engine_api.h), the
// one the Windows runner drives: `quenvar_engine_api` hands out the table. A view controller owns
// a native top-level widget (the engine's view, which the runner makes a child of its window) in
// which the application starts through `quenvar_app_main`, and the channel registry on which
// the runner's plug-ins serve their channels. For the plug-ins it also tells the interface
// language (of the default locale the application sets) and draws the pages of a PDF file with
// Qt Pdf, so that the runner's printing plug-in needs no PDF reader of its own.
// Keeps: one QApplication for the process, made on the first controller when none exists, from
// the project's arguments; the first frame is drawn off screen (the runner's window is hidden
// until then), and the next-frame callback runs after it, once.
// Refuses: a controller when the process already has a Qt application without widgets, or when
// the application does not start (the runner then exits 1).
#pragma once

#include <string>

#include "platform/channels.h"
#include "runner/portable/engine_api.h"
#include "ui/app_export.h"

extern "C" QUENVAR_APP_EXPORT const QuenvarEngineApi* quenvar_engine_api(void);

namespace quenvar {

// A channel served by a plug-in through the C interface, as a handler of the channel registry:
// the arguments cross as JSON text, a failure comes back as ChannelException with its code.
QUENVAR_APP_EXPORT ChannelHandler channelHandlerFromPlugin(QuenvarChannelHandler handler,
                                                           void* handlerData);

}  // namespace quenvar

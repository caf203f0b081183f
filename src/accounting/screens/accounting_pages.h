// The accounting pages are registered with the router by accounting_pages.cpp. For a caller
// outside the application library (the screen tests, which link the core library too and so
// hold copies of its provider definitions that a container of the library does not know), this
// makes a container of the library's own providers in which the server client, the selected
// business and the clock are given.
#pragma once

#include "core/business_summary.h"
#include "platform/clock.h"
#include "platform/state_container.h"
#include "ui/app_export.h"

#include <memory>
#include <optional>
#include <string>

namespace quenvar {

QUENVAR_APP_EXPORT std::unique_ptr<StateContainer> makeAccountingContainer(
    const std::string& serverUrl, std::optional<BusinessSummary> business,
    std::shared_ptr<const Clock> clock);

}  // namespace quenvar

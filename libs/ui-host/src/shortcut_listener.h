#pragma once

#include "mirtel/configuration/shortcut.h"
#include "mirtel/session/published_state.h"
#include "mirtel/support/result.h"
#include "mirtel/ui/shortcut_handler.h"
#include "mirtel/x11/connection_loss.h"

#include <memory>

namespace mirtel::ui_host {

// A registered global shortcut. While it lives a thread of its own, on an X
// connection of its own, holds the key grab and hands each press and release
// to the handler; destroying it ends that thread and releases the grab.
class ShortcutRegistration {
public:
    virtual ~ShortcutRegistration() = default;
};

// Registers `shortcut` for the whole display. Fails with
// "the shortcut {}: {}" (the combination as config.toml writes it, and why),
// for example when another program holds the same combination. A connection
// that breaks hands the loss to `loss`, which must outlive the registration.
support::Result<std::unique_ptr<ShortcutRegistration>>
start_shortcut_listener(configuration::Shortcut shortcut, configuration::ShortcutMode mode,
                        session::PublishedState published, session::CommandSender commands, x11::ConnectionLoss& loss);

} // namespace mirtel::ui_host

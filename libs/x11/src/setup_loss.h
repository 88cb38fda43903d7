#pragma once

#include "mirtel/x11/connection_loss.h"

namespace mirtel::x11 {

// What a lost connection means on this thread while a connection is opened
// (open_display) or OpenGL is set up here (GlSetupWatch), before the
// connections involved have exit handlers of their own; null otherwise.
// The process's lost-connection handler hands a loss to it.
ConnectionLoss*& setup_loss_of_this_thread();

} // namespace mirtel::x11

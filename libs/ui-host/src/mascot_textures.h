#pragma once

#include "gl_window.h"
#include "mirtel/ui/overlay_effects.h"

namespace mirtel::ui_host {

// Makes the mascot's body and shadow textures, premultiplied, in the
// overlay window's context. Main thread.
ui::MascotImages load_mascot_textures(GlWindow& overlay);

} // namespace mirtel::ui_host

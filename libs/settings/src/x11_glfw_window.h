#pragma once

struct GLFWwindow;

namespace mirtel::settings {

// The X11 window behind a GLFW window (GLFW runs on X11 here).
unsigned long x11_window_of(GLFWwindow* window);

} // namespace mirtel::settings

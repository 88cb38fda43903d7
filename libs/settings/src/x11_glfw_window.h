#pragma once

#include "mirtel/x11/connection.h"

struct GLFWwindow;

namespace mirtel::settings {

// GLFW runs on X11 here: the connection it opened in glfwInit, and the X11
// window behind one of its windows.
x11::XDisplay* x11_display_of_glfw();
unsigned long x11_window_of(GLFWwindow* window);

} // namespace mirtel::settings

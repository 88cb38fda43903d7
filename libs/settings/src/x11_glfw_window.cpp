/*
 * Reaches through GLFW for the X11 connection and window ids that direct X11 calls need.
 */
#include "x11_glfw_window.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace mirtel::settings {

x11::XDisplay* x11_display_of_glfw() {
    return glfwGetX11Display();
}

unsigned long x11_window_of(GLFWwindow* window) {
    return glfwGetX11Window(window);
}

} // namespace mirtel::settings

#include "imgui_renderer.h"

#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

namespace mirtel::ui_host {
namespace {

void someone_elses_callback(ImDrawList const*, ImDrawCmd const*) {}

// The callbacks of a list that the helper's painter would build around a
// mesh of its own, with one that is not the renderer's in between.
std::vector<DrawCallback> callbacks_around_a_mesh() {
    ImGuiContext* const context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(100.0f, 100.0f);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    begin_premultiplied_blending(list);
    list.AddCallback(someone_elses_callback, nullptr);
    end_premultiplied_blending(list);
    std::vector<DrawCallback> found;
    for (ImDrawCmd const& command : list.CmdBuffer)
        if (command.UserCallback != nullptr)
            found.push_back(draw_callback(command));
    ImGui::EndFrame();
    ImGui::DestroyContext(context);
    return found;
}

TEST(DrawCallbacks, OnlyTheRenderersOwnSetTheBlendingAndAnyOtherIsRefused) {
    EXPECT_EQ(callbacks_around_a_mesh(), (std::vector{DrawCallback::PremultipliedBlending, DrawCallback::Refused,
                                                      DrawCallback::StraightBlending}));
}

} // namespace
} // namespace mirtel::ui_host

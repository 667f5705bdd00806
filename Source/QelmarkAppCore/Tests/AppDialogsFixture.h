#pragma once

// The headless application as the game mode starts it (FAppHotkeysFixture), with the application's
// dialogs created, a Dear ImGui context of its own that draws one dialog's contents per frame the way
// its panel window does (with synthetic mouse and keys), and every log line captured.

#include "AppHotkeysFixture.h"
#include "QelmarkAppSubsystem.h"

#include "FrameworkUI/ZVMenu.h"
#include "Logging/Log.h"

#include "imgui.h"
#include "imgui_internal.h"

#include <mutex>
#include <string>
#include <vector>

class FCapturedLog : public FOutputDevice
{
public:
    void Serialize(const char* Message, ELogVerbosity::Type, const FName&) override
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        Text += Message;
        Text += '\n';
    }
    std::string Get() const
    {
        std::lock_guard<std::mutex> Guard(Mutex);
        return Text;
    }

private:
    mutable std::mutex Mutex;
    std::string Text;
};

class FAppDialogsFixture : public FAppHotkeysFixture
{
protected:
    void SetUp() override
    {
        FLogging::AddOutputDevice(&Log);
        FAppHotkeysFixture::SetUp();
        AppSubsystem = UQelmarkAppSubsystem::Get();
        ASSERT_NE(AppSubsystem, nullptr);
        Context = ImGui::CreateContext();
        ImGuiIO& IO = ImGui::GetIO();
        IO.IniFilename = nullptr;
        IO.DisplaySize = ImVec2(1280.0f, 800.0f);
        IO.DeltaTime = 1.0f / 60.0f;
        unsigned char* Pixels = nullptr;
        int Width = 0, Height = 0;
        IO.Fonts->GetTexDataAsRGBA32(&Pixels, &Width, &Height);
        for (int Key = 0; Key < ImGuiKey_COUNT; ++Key)
            IO.KeyMap[Key] = Key;
    }
    void TearDown() override
    {
        ImGui::DestroyContext(Context);
        FAppHotkeysFixture::TearDown();
        FLogging::RemoveOutputDevice(&Log);
    }

    /** One ImGui frame drawing Dialog's contents in a window at the origin; Escape goes to the
        dialog first when bEscape and its view takes the keyboard, as the panel windows do. */
    void DrawDialog(UQKAppDialog& Dialog, bool bEscape = false)
    {
        ImGui::NewFrame();
        if (bEscape && Dialog.WantsKeyboard())
            Dialog.HandleEscape();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 600));
        ImGui::Begin("Dialog", nullptr, ImGuiWindowFlags_NoSavedSettings);
        Dialog.DrawContents();
        ImGui::End();
        ImGui::Render();
    }

    /** The text one frame of Dialog draws, as ImGui logs it. */
    std::string DrawnText(UQKAppDialog& Dialog)
    {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(700, 600));
        ImGui::Begin("Dialog", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::LogToBuffer();
        Dialog.DrawContents();
        const std::string Text = ImGui::GetCurrentContext()->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return Text;
    }

    /** Where the item Label of ID scope Scope is drawn: the centre of the first point of a 6-pixel
        grid over the dialog window at which ImGui reports that item hovered; (-1, -1) when none. */
    ImVec2 FindItem(UQKAppDialog& Dialog, const char* Scope, const char* Label)
    {
        ImGui::NewFrame();
        ImGui::Begin("Dialog", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::PushID(Scope);
        const ImGuiID Wanted = ImGui::GetID(Label);
        ImGui::PopID();
        ImGui::End();
        ImGui::EndFrame();
        for (float Y = 3.0f; Y < 600.0f; Y += 6.0f)
            for (float X = 3.0f; X < 700.0f; X += 6.0f)
            {
                ImGui::GetIO().MousePos = ImVec2(X, Y);
                DrawDialog(Dialog);
                if (ImGui::GetCurrentContext()->HoveredIdPreviousFrame == Wanted || ImGui::GetCurrentContext()->HoveredId == Wanted)
                    return ImVec2(X, Y);
            }
        return ImVec2(-1, -1);
    }

    /** Presses and releases the left button at Position over three frames of Dialog. */
    void ClickAt(UQKAppDialog& Dialog, ImVec2 Position)
    {
        ImGui::GetIO().MousePos = Position;
        DrawDialog(Dialog);
        ImGui::GetIO().MouseDown[0] = true;
        DrawDialog(Dialog);
        ImGui::GetIO().MouseDown[0] = false;
        DrawDialog(Dialog);
    }

    /** The item labelled Label of Menu (searching submenus). */
    static const FZVMenuItem* FindItem(const UZVMenu& Menu, const std::string& Label)
    {
        std::function<const FZVMenuItem*(const std::vector<FZVMenuItem>&)> Search = [&](const std::vector<FZVMenuItem>& Items) -> const FZVMenuItem* {
            for (const FZVMenuItem& Item : Items)
            {
                if (Item.Label == Label)
                    return &Item;
                if (const FZVMenuItem* Child = Search(Item.Children))
                    return Child;
            }
            return nullptr;
        };
        return Search(Menu.Items);
    }
    static bool IsEnabled(const FZVMenuItem& Item) { return !Item.IsEnabled || Item.IsEnabled(); }

    FCapturedLog Log;
    UQelmarkAppSubsystem* AppSubsystem = nullptr;
    ImGuiContext* Context = nullptr;
};

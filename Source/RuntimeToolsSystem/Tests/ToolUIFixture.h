#pragma once

// The headless application wired as the game mode wires it at start of play (hotkeys, tools
// framework, scene, tool-UI panels), with a Dear ImGui context of its own that draws the interface
// frame and takes synthetic mouse input through io.MousePos and io.MouseDown.

#include "ToolsFrameworkFixture.h"

#include "FrameworkUI/ZVHotkeySubsystem.h"
#include "FrameworkUI/ZVInterfaceFrame.h"
#include "FrameworkUI/ZVToolUISubsystem.h"
#include "ZorvaneUI/RootWidgetList.h"

#include "imgui.h"

#include <initializer_list>
#include <string>
#include <vector>

class FToolUIFixture : public FToolsFrameworkFixture
{
protected:
    void SetUp() override
    {
        ResetSceneSettings();
        SetFrameRateShown(false);
        FToolsFrameworkFixture::SetUp();
        UGameInstance* Game = App->GetGameInstance();
        Hotkeys = Game->GetSubsystem<UZVHotkeySubsystem>();
        UI = Game->GetSubsystem<UZVToolUISubsystem>();
        ASSERT_TRUE(Hotkeys && UI);
        Hotkeys->InitializeHotkeys();
        UZVToolUISubsystem::SetInstance(UI);
        UI->InitializePanels();
        UI->RebuildToolPalette();
        UI->RegisterToolUIClasses();

        Context = ImGui::CreateContext();
        ImGuiIO& IO = ImGui::GetIO();
        IO.IniFilename = nullptr;
        IO.DisplaySize = ImVec2(1600.0f, 900.0f);
        IO.DeltaTime = 1.0f / 60.0f;
        unsigned char* Pixels = nullptr;
        int Width = 0, Height = 0;
        IO.Fonts->GetTexDataAsRGBA32(&Pixels, &Width, &Height);
        SetMainMenuItemRecorder(&MenuItems);
    }
    void TearDown() override
    {
        SetMainMenuItemRecorder(nullptr);
        ImGui::DestroyContext(Context);
        UZVToolUISubsystem::SetInstance(nullptr);
        FToolsFrameworkFixture::TearDown();
    }

    static void ResetSceneSettings()
    {
        UZVSceneSettings* Settings = GetMutableDefault<UZVSceneSettings>();
        Settings->bFlatShading = true;
        Settings->MeshColorOverrideMode = EZVMeshColorOverrideMode::None;
        Settings->bShowWireframe = true;
        Settings->bShowBoundaries = true;
        Settings->bShowSelectedObjectsGizmo = false;
        Settings->ActiveGizmoCoordSystem = EToolContextCoordinateSystem::Local;
        Settings->bShowGrid = true;
        Settings->RecentFilesList.clear();
    }

    /** One interface frame, as the kit's draw callback runs it. */
    void DrawFrame()
    {
        MenuItems.clear();
        ImGui::NewFrame();
        DrawMainMenuBar(nullptr);
        ImGui::Render();
    }
    void MoveMouse(ImVec2 Position)
    {
        ImGui::GetIO().MousePos = Position;
        DrawFrame();
    }
    void ClickAt(ImVec2 Position)
    {
        MoveMouse(Position);
        ImGui::GetIO().MouseDown[0] = true;
        DrawFrame();
        ImGui::GetIO().MouseDown[0] = false;
        DrawFrame();
    }

    /** The centre of the item Label drawn in the last frame; (-1, -1) when it was not drawn. */
    ImVec2 FindMenuItem(const char* Label) const
    {
        for (auto Item = MenuItems.rbegin(); Item != MenuItems.rend(); ++Item)
        {
            if (Item->Label == Label)
                return ImVec2((Item->Min.x + Item->Max.x) * 0.5f, (Item->Min.y + Item->Max.y) * 0.5f);
        }
        return ImVec2(-1.0f, -1.0f);
    }
    bool WasDrawn(const char* Label) const { return FindMenuItem(Label).x >= 0.0f; }

    /** Opens the menu Path[0] of the bar, hovers the sub-menus on the way and clicks the last item.
        False when an entry on the way was not drawn. */
    bool ChooseMenuItem(std::initializer_list<const char*> Path)
    {
        DrawFrame();
        size_t Index = 0;
        for (const char* Label : Path)
        {
            const ImVec2 Position = FindMenuItem(Label);
            if (Position.x < 0.0f)
            {
                CloseMenus();
                return false;
            }
            const bool bLast = ++Index == Path.size();
            if (Index == 1 || bLast)
            {
                ClickAt(Position);
            }
            else
            {
                MoveMouse(Position);
                DrawFrame();
            }
        }
        CloseMenus();
        return true;
    }
    /** Clicks empty space so that no menu stays open. */
    void CloseMenus()
    {
        ClickAt(ImVec2(800.0f, 450.0f));
        DrawFrame();
    }

    std::vector<std::shared_ptr<ZV::Widget>> RootWidgetOrder() const
    {
        std::vector<std::shared_ptr<ZV::Widget>> Widgets;
        for (const auto& Entry : *UI->RootWidgets)
            Widgets.push_back(Entry->Widget);
        return Widgets;
    }

    UZVHotkeySubsystem* Hotkeys = nullptr;
    UZVToolUISubsystem* UI = nullptr;
    ImGuiContext* Context = nullptr;
    std::vector<FZVMenuItemRect> MenuItems;
};

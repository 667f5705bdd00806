/*
 * Checks the base panel object of a tool in two states. Used as it is, it names no tool class,
 * adds nothing to a panel and keeps no hold on it; given panels through SetControlPanel, it shares
 * ownership of the latest one. Reference counts and a weak pointer make that ownership visible.
 */
#include "FrameworkUI/ZVInteractiveToolUI.h"

#include "InteractiveTool.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/Package.h"
#include "ZorvaneUI/ButtonWidgets.h"
#include "ZorvaneUI/ControlPanel.h"

#include <gtest/gtest.h>

TEST(ZVInteractiveToolUI, TheBaseServesNoToolBuildsNothingAndOffersNoExtraPanels)
{
    UZVInteractiveToolUI* Base = NewObject<UZVInteractiveToolUI>(GetTransientPackage());
    EXPECT_EQ(Base->GetToolClass(), nullptr);

    auto Panel = std::make_shared<ZV::ControlPanel>("Settings");
    Base->InitializeUI(NewObject<UInteractiveTool>(GetTransientPackage()), Panel);
    EXPECT_TRUE(Panel->Sections.empty());
    EXPECT_EQ(Base->GetControlPanel(), nullptr);
    EXPECT_EQ(Panel.use_count(), 1) << "the base keeps no reference to the panel";

    int Offered = 0;
    Base->AddExtraPanels([&](std::shared_ptr<ZV::Widget>, const ZV::PanelPlacement&) { ++Offered; });
    EXPECT_EQ(Offered, 0);
    Base->MarkAsGarbage();
}

TEST(ZVInteractiveToolUI, ThePanelHeldIsReleasedWhenReplacedAndWhenTheObjectGoes)
{
    UZVInteractiveToolUI* Object = NewObject<UZVInteractiveToolUI>(GetTransientPackage());
    auto First = std::make_shared<ZV::ControlPanel>("First");
    auto Second = std::make_shared<ZV::ControlPanel>("Second");
    std::weak_ptr<ZV::ControlPanel> WeakSecond = Second;

    Object->SetControlPanel(First);
    Object->SetControlPanel(Second);
    // The local First is the only owner left, so the second SetControlPanel let go of the panel
    // held before.
    EXPECT_EQ(First.use_count(), 1);
    EXPECT_EQ(Object->GetControlPanel(), Second);

    // From here the object alone keeps the second panel alive, until the collector destroys that
    // object.
    Second.reset();
    EXPECT_FALSE(WeakSecond.expired());
    Object->MarkAsGarbage();
    CollectGarbage();
    EXPECT_TRUE(WeakSecond.expired());
}

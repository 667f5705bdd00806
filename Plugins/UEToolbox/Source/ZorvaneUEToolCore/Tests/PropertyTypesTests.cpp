/*
 * Exercises small structs that pair display entries with a shared target or a delegate, and pins
 * down what copying each one does. Action groups, toggle groups, option sets and palettes copy
 * their contents and share the target or the bindings. An enum group takes over only the selected
 * index, so its target goes on reading its own group. Order matters when setting one up:
 * SimpleInitialize clears the items, so they are added after it. The last test looks the structs
 * up through reflection.
 */
#include "LogCapture.h"
#include "PropertyTypes/ActionButtonGroup.h"
#include "PropertyTypes/ColorPalette.h"
#include "PropertyTypes/EnumButtonsGroup.h"
#include "PropertyTypes/FolderProperty.h"
#include "PropertyTypes/OrderedOptionSet.h"
#include "PropertyTypes/ToggleButtonGroup.h"
#include "UObject/Class.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <memory>

// Holds one enum group as a reflected property, so that a test can copy it through FProperty
// instead of through the assignment operator.
class UTestEnumGroupProperties : public UObject
{
    OBJECT_BODY(UTestEnumGroupProperties, UObject)
public:
    FZVEnumButtonsGroup Group;
};

BEGIN_OBJECT_CLASS(UTestEnumGroupProperties, "ZorvaneUEToolCoreTests")
    OBJECT_PROPERTY(Group)
END_OBJECT_CLASS()

namespace
{
FText Text(const char* Source)
{
    return FText::FromString(FString(Source));
}

// One pair of names added in turn to a fresh group. First must be accepted; bSecondAccepted says
// whether Second is accepted after it.
struct FDuplicateCase
{
    const char* First;
    const char* Second;
    bool bSecondAccepted;
};

// Names are compared whole and with case: "flipx" is new beside "FlipX", and "Model.HitWorkPlan"
// is new although it is a prefix of the name before it.
const FDuplicateCase DuplicateCases[] = {
    {"ExportToFolder", "ExportToFolder", false},
    {"FlipX", "flipx", true},
    {"", "", false},
    {"Model.HitWorkPlane", "Model.HitWorkPlan", true},
};

TEST(ButtonGroups, AddActionRefusesAnExistingCommandAndLogs)
{
    for (const FDuplicateCase& Case : DuplicateCases)
    {
        SCOPED_TRACE(Case.First);
        FZVActionButtonGroup Group;
        // Capturing starts before the first addition, so a warning wrongly logged for that one
        // would be counted as well.
        FLogCapture Log;
        ASSERT_TRUE(Group.AddAction(Case.First, Text("A"), Text("a")));
        EXPECT_EQ(Group.AddAction(Case.Second, Text("B"), Text("b")), Case.bSecondAccepted);
        // Stops the test on a wrong size, before the entries are indexed below.
        ASSERT_EQ(Group.Actions.size(), Case.bSecondAccepted ? 2u : 1u);
        // A refused addition must not overwrite the entry that is already there, so its label is
        // still "A".
        EXPECT_EQ(Group.Actions[0].Label.ToString(), "A");
        // The last entry is the second one if it was accepted and otherwise the first, so one
        // expression covers both outcomes.
        EXPECT_EQ(Group.Actions.back().Command, Case.bSecondAccepted ? Case.Second : Case.First);
        // No icon was passed, so the entry must carry the "no icon" index.
        EXPECT_EQ(Group.Actions.back().IconIndex, INDEX_NONE);
        EXPECT_FALSE(Group.Actions.back().bHighlighted);
        if (Case.bSecondAccepted)
        {
            EXPECT_TRUE(Log.Lines.empty());
        }
        else
        {
            ASSERT_EQ(Log.Lines.size(), 1u);
            EXPECT_EQ(Log.Lines[0].Category, "LogTemp");
            EXPECT_EQ(Log.Lines[0].Verbosity, ELogVerbosity::Warning);
            // Searches for the message instead of comparing the whole line, so text around it may
            // differ; the refused command has to be named.
            EXPECT_NE(Log.Lines[0].Text.find(std::string("[FZVActionButtonGroup::AddAction] tried to add existing Command string ") +
                                             Case.First),
                      std::string::npos);
        }
    }
}

TEST(ButtonGroups, AddToggleRefusesAnExistingNameAndLogs)
{
    for (const FDuplicateCase& Case : DuplicateCases)
    {
        SCOPED_TRACE(Case.First);
        FZVToggleButtonGroup Group;
        FLogCapture Log;
        ASSERT_TRUE(Group.AddToggle(Case.First, Text("A"), Text("a")));
        EXPECT_EQ(Group.AddToggle(Case.Second, Text("B"), Text("b")), Case.bSecondAccepted);
        ASSERT_EQ(Group.Toggles.size(), Case.bSecondAccepted ? 2u : 1u);
        // After a refusal the last toggle is still the first one added.
        EXPECT_EQ(Group.Toggles.back().ToggleName, Case.bSecondAccepted ? Case.Second : Case.First);
        EXPECT_EQ(Log.Lines.size(), Case.bSecondAccepted ? 0u : 1u);
        if (!Case.bSecondAccepted)
        {
            EXPECT_NE(Log.Lines[0].Text.find(std::string("[FZVToggleButtonGroup::AddToggle] tried to add existing ToggleName string ") +
                                             Case.First),
                      std::string::npos);
        }
    }
}

TEST(ButtonGroups, CopiesCarryEntriesAndShareTheTarget)
{
    FZVActionButtonGroup Actions;
    Actions.Target = MakeActionButtonsTarget();
    FString Received;
    // The callback is stored in the shared target, not in the group, which is why the copy below
    // can reach it.
    Actions.Target->OnAction = [&](FString Command) { Received = Command; };
    Actions.AddAction("Export", Text("Export"), Text(""));
    Actions.PresentationValues[2] = 7.0;

    const FZVActionButtonGroup ActionsCopy = Actions;
    ASSERT_EQ(ActionsCopy.Actions.size(), 1u);
    EXPECT_EQ(ActionsCopy.Target, Actions.Target);
    EXPECT_EQ(ActionsCopy.PresentationValues[2], 7.0);
    // Called through the copy, yet it fills Received, which was bound through the original: both
    // groups hold the same target.
    ActionsCopy.Target->OnAction(ActionsCopy.Actions[0].Command);
    EXPECT_EQ(Received, "Export");

    FZVToggleButtonGroup Toggles;
    Toggles.Target = std::make_shared<FZVToggleButtonsTarget>();
    Toggles.AddToggle("FlipX", Text("Flip X"), Text(""));
    // Declared before it is assigned so that the assignment operator runs; the action group above
    // covered the copy constructor.
    FZVToggleButtonGroup TogglesCopy;
    TogglesCopy = Toggles;
    EXPECT_EQ(TogglesCopy.Target, Toggles.Target);
    ASSERT_EQ(TogglesCopy.Toggles.size(), 1u);
    EXPECT_FALSE(TogglesCopy.Target->GetToggleState);  // unset callbacks stay empty
}

TEST(EnumButtonsGroup, CopyChangesOnlyTheSelectedIndex)
{
    FZVEnumButtonsGroup Source;
    Source.SimpleInitialize();
    Source.AddItemsFromStrings({"A", "B", "C"});
    Source.SelectedIndex = 2;
    Source.PresentationSize = 3;

    FZVEnumButtonsGroup Destination;
    const std::shared_ptr<FZVEnumButtonsTarget> DestinationTarget = Destination.SimpleInitialize();
    Destination.AddItemsFromStrings({"X", "Y"});

    Destination = Source;
    // The index is taken over without clamping: it is 2, although Destination has only items 0 and
    // 1.
    EXPECT_EQ(Destination.SelectedIndex, 2);
    ASSERT_EQ(Destination.Items.size(), 2u);
    EXPECT_EQ(Destination.Items[0].Identifier, "X");
    EXPECT_EQ(Destination.Target, DestinationTarget);
    // Source's 3 is not taken over; 9 is the value Destination already had, since this test never
    // sets it.
    EXPECT_EQ(Destination.PresentationSize, 9);
    // The target reads the group's field when called, so it sees the index assigned after the
    // target was made.
    EXPECT_EQ(DestinationTarget->GetSelectedIndex(), 2);

}

TEST(EnumButtonsGroup, CopyingAPropertySetKeepsTheDestinationsItems)
{
    UTestEnumGroupProperties* Source = NewObject<UTestEnumGroupProperties>();
    Source->Group.SimpleInitialize();
    Source->Group.AddItemsFromStrings({"A", "B", "C"});
    Source->Group.SelectedIndex = 1;
    UTestEnumGroupProperties* Destination = NewObject<UTestEnumGroupProperties>();
    const std::shared_ptr<FZVEnumButtonsTarget> DestinationTarget = Destination->Group.SimpleInitialize();
    Destination->Group.AddItemsFromStrings({"X", "Y"});

    // Copies property by property through reflection, destination first. The result must be the
    // same as for plain assignment; a memberwise copy would bring A, B, C and Source's target
    // along.
    for (const FProperty* Property : UTestEnumGroupProperties::StaticClass()->GetProperties())
    {
        Property->CopyCompleteValue(Property->ContainerPtrToValuePtr(static_cast<UObject*>(Destination)),
                                    Property->ContainerPtrToValuePtr(static_cast<const UObject*>(Source)));
    }
    EXPECT_EQ(Destination->Group.SelectedIndex, 1);
    ASSERT_EQ(Destination->Group.Items.size(), 2u);
    EXPECT_EQ(Destination->Group.Items[1].Identifier, "Y");
    EXPECT_EQ(Destination->Group.Target, DestinationTarget);
    // The target made before the copy must still be bound to Destination and report its new index.
    EXPECT_EQ(DestinationTarget->GetSelectedIndex(), 1);
}

TEST(EnumButtonsGroup, SimpleInitializeReplacesItemsAndBindsTheTargetToTheGroup)
{
    FZVEnumButtonsGroup Group;
    // The group starts with an item and a target of its own, so that the checks below prove both
    // are replaced.
    Group.AddItem({"Old", 7, Text("Old"), Text("")});
    Group.Target = std::make_shared<FZVEnumButtonsTarget>();

    const std::shared_ptr<FZVEnumButtonsTarget> Target = Group.SimpleInitialize();
    EXPECT_TRUE(Group.Items.empty());
    EXPECT_EQ(Group.Target, Target);
    EXPECT_TRUE(Target->IsEnabled());
    EXPECT_TRUE(Target->IsVisible());
    // The binding works both ways: a change to the field shows through the getter, and the setter
    // writes the field.
    Group.SelectedIndex = 3;
    EXPECT_EQ(Target->GetSelectedIndex(), 3);
    Target->SetSelectedIndex(1);
    EXPECT_EQ(Group.SelectedIndex, 1);

    Group.AddItemsFromStrings({"0", "90", "180", "270"});
    ASSERT_EQ(Group.Items.size(), 4u);
    const char* Expected[] = {"0", "90", "180", "270"};
    for (int32 Index = 0; Index < 4; ++Index)
    {
        EXPECT_EQ(Group.Items[Index].Identifier, Expected[Index]);
        // The value is the position in the list and not the number in the text: "90" gets the
        // value 1.
        EXPECT_EQ(Group.Items[Index].Value, Index);
        EXPECT_EQ(Group.Items[Index].Label.ToString(), Expected[Index]);
        EXPECT_EQ(Group.Items[Index].Tooltip.ToString(), Expected[Index]);
    }
}

// The callbacks work on the group they were made for, so they would dangle once it is gone. The
// group therefore empties them when it is destroyed, while the caller's shared pointer keeps the
// target itself alive.
TEST(EnumButtonsGroup, TargetOutlivingItsGroupHasEmptyCallbacks)
{
    std::shared_ptr<FZVEnumButtonsTarget> Target;
    {
        FZVEnumButtonsGroup Group;
        Target = Group.SimpleInitialize();
    }
    EXPECT_FALSE(Target->GetSelectedIndex);
    EXPECT_FALSE(Target->SetSelectedIndex);

    // A target the owner installed itself is the owner's to keep.
    auto OwnerTarget = std::make_shared<FZVEnumButtonsTarget>();
    OwnerTarget->GetSelectedIndex = [] { return 5; };
    {
        FZVEnumButtonsGroup Group;
        Group.SimpleInitialize();
        // Replaces the target made by SimpleInitialize, so the group ends while holding a target
        // it did not bind itself.
        Group.Target = OwnerTarget;
    }
    // Stops here if the callback was cleared, before the next line would call an empty one.
    ASSERT_TRUE(OwnerTarget->GetSelectedIndex);
    EXPECT_EQ(OwnerTarget->GetSelectedIndex(), 5);
}

TEST(OrderedOptionSet, OnlySetOptionsNotifiesAndCopiesKeepBindings)
{
    FZVOrderedOptionSet Set;
    int32 Notifications = 0;
    Set.OnOptionsChanged.AddLambda([&] { ++Notifications; });

    Set.AddOptions({"A", "B"});
    Set.AddOptions({"C"});
    // AddOptions appends to the list, unlike SetOptions below, which replaces it.
    EXPECT_EQ(Set.Options, (std::vector<FString>{"A", "B", "C"}));
    EXPECT_EQ(Notifications, 0);

    Set.SetOptions({"X"});
    EXPECT_EQ(Set.Options, (std::vector<FString>{"X"}));
    EXPECT_EQ(Notifications, 1);

    // The index is a plain field: 4 is kept as it stands although there is one option.
    Set.SelectedIndex = 4;
    FZVOrderedOptionSet Copy = Set;
    EXPECT_EQ(Copy.SelectedIndex, 4);
    EXPECT_EQ(Copy.Options, Set.Options);
    Copy.SetOptions({});
    // Copy carries the listener added to Set, so changing Copy raises the shared count from 1 to
    // 2.
    EXPECT_EQ(Notifications, 2);
    // The option lists are separate: emptying Copy leaves "X" in Set.
    EXPECT_EQ(Set.Options.size(), 1u);
}

TEST(ColorPalette, DefaultHasTheFifteenStandardColours)
{
    const FZVColorPalette Palette;
    ASSERT_EQ(Palette.Colors.size(), 15u);
    const auto ExpectColour = [](const FLinearColor& C, float R, float G, float B) {
        EXPECT_FLOAT_EQ(C.R, R);
        EXPECT_FLOAT_EQ(C.G, G);
        EXPECT_FLOAT_EQ(C.B, B);
        EXPECT_FLOAT_EQ(C.A, 1.0f);
    };
    ExpectColour(Palette.Colors[0], 0, 0, 0);
    ExpectColour(Palette.Colors[1], 1, 1, 1);
    // This grey is 0.5 in linear light, not a decoded sRGB 0.5, which would be about 0.214.
    ExpectColour(Palette.Colors[3], 0.5f, 0.5f, 0.5f);
    ExpectColour(Palette.Colors[10], 0, 1, 1);
    // sRGB 243, 156, 18 decoded with the standard curve.
    const FLinearColor Orange = Palette.Colors[11];
    // For red, 243 / 255 = 0.95294 and ((0.95294 + 0.055) / 1.055) ^ 2.4 = 0.89627.
    EXPECT_NEAR(Orange.R, 0.896269, 1e-4);
    EXPECT_NEAR(Orange.G, 0.332452, 1e-4);
    // The tolerance is tighter because the value is small: 1e-4 would allow an error of more than
    // one percent.
    EXPECT_NEAR(Orange.B, 0.006049, 1e-5);
    EXPECT_FALSE(Palette.PanelState);
    EXPECT_EQ(Palette.DisplayedColorCount, 15);
}

TEST(ColorPalette, CopyCarriesEverything)
{
    FZVColorPalette Palette;
    Palette.Colors.resize(2);
    Palette.PanelState = std::make_shared<int>(3);
    // Differs from the two colours on purpose, to show that the count is copied and not worked out
    // from the list.
    Palette.DisplayedColorCount = 4;
    int32 Calls = 0;
    Palette.OnPaletteChanged.AddLambda([&] { ++Calls; });

    const FZVColorPalette Copy = Palette;
    EXPECT_EQ(Copy.Colors.size(), 2u);
    // Compares the pointers, not the numbers behind them: the copy shares the state object.
    EXPECT_EQ(Copy.PanelState, Palette.PanelState);
    EXPECT_EQ(Copy.DisplayedColorCount, 4);
    // Broadcasting through the const copy reaches the listener that was added to the original.
    Copy.OnPaletteChanged.Broadcast();
    EXPECT_EQ(Calls, 1);
}

TEST(PropertyTypes, ReflectedUnderTheModulePackage)
{
    // Member names a property that reflection must find; null skips that lookup for the struct.
    struct FCase
    {
        UScriptStruct* Struct;
        const char* Name;
        const char* Member;
    };
    const FCase Cases[] = {
        {FZVActionButtonGroup::StaticStruct(), "FZVActionButtonGroup", nullptr},
        {FZVToggleButtonGroup::StaticStruct(), "FZVToggleButtonGroup", nullptr},
        {FZVEnumButtonsGroup::StaticStruct(), "FZVEnumButtonsGroup", "SelectedIndex"},
        {FZVOrderedOptionSet::StaticStruct(), "FZVOrderedOptionSet", nullptr},
        {FZVColorPalette::StaticStruct(), "FZVColorPalette", "Colors"},
        {FZVFolderProperty::StaticStruct(), "FZVFolderProperty", "Path"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ASSERT_NE(Case.Struct, nullptr);
        EXPECT_NE(Case.Struct->GetPathName().find("/Script/ZorvaneUEToolCore"), FString::npos);
        if (Case.Member)
        {
            EXPECT_NE(Case.Struct->FindPropertyByName(FName(Case.Member)), nullptr);
        }
    }
}
}

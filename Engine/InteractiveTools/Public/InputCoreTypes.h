#pragma once

// Keys as names ("Q", "LeftMouseButton") and the modifier-key mask of keyboard shortcuts. Tool
// actions name their default key with these; the application's key layer maps its own key codes
// onto the same names.

#include "CoreMinimal.h"

struct FKey
{
    FKey() = default;
    explicit FKey(FName InKeyName) : KeyName(InKeyName) {}
    explicit FKey(const char* InKeyName) : KeyName(InKeyName) {}

    FName GetFName() const { return KeyName; }
    FString ToString() const { return KeyName.ToString(); }
    /** False for the default key, which names no key. */
    bool IsValid() const { return !KeyName.IsNone(); }
    bool operator==(const FKey& Other) const { return KeyName == Other.KeyName; }

private:
    FName KeyName;
};

namespace EKeys
{
// The keys that tools bind by default; any other key can be named with FKey("Name").
inline const FKey Invalid;
inline const FKey LeftMouseButton("LeftMouseButton");
inline const FKey RightMouseButton("RightMouseButton");
inline const FKey MiddleMouseButton("MiddleMouseButton");
inline const FKey LeftShift("LeftShift");
inline const FKey RightShift("RightShift");
inline const FKey LeftControl("LeftControl");
inline const FKey RightControl("RightControl");
inline const FKey LeftAlt("LeftAlt");
inline const FKey RightAlt("RightAlt");
inline const FKey Escape("Escape");
inline const FKey Enter("Enter");
inline const FKey SpaceBar("SpaceBar");
inline const FKey Tab("Tab");
inline const FKey BackSpace("BackSpace");
inline const FKey Delete("Delete");
inline const FKey Left("Left");
inline const FKey Right("Right");
inline const FKey Up("Up");
inline const FKey Down("Down");
inline const FKey LeftBracket("LeftBracket");
inline const FKey RightBracket("RightBracket");
inline const FKey A("A"), B("B"), C("C"), D("D"), E("E"), F("F"), G("G"), H("H"), I("I"), J("J"), K("K"), L("L"),
    M("M"), N("N"), O("O"), P("P"), Q("Q"), R("R"), S("S"), T("T"), U("U"), V("V"), W("W"), X("X"), Y("Y"), Z("Z");
inline const FKey Zero("Zero"), One("One"), Two("Two"), Three("Three"), Four("Four"), Five("Five"), Six("Six"),
    Seven("Seven"), Eight("Eight"), Nine("Nine");
inline const FKey F1("F1"), F2("F2"), F3("F3"), F4("F4"), F5("F5"), F6("F6"), F7("F7"), F8("F8"), F9("F9"), F10("F10"),
    F11("F11"), F12("F12");
} // namespace EKeys

namespace EModifierKey
{
/** A mask of the modifiers a shortcut needs held. */
using Type = uint8;
inline constexpr Type None = 0;
inline constexpr Type Control = 1 << 0;
inline constexpr Type Alt = 1 << 1;
inline constexpr Type Shift = 1 << 2;
inline constexpr Type Command = 1 << 3;
} // namespace EModifierKey

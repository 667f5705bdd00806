/*
 * Gives tests objects with known defaults, a two-level inheritance chain and a sibling class
 * outside it. UTestThing reports its own destruction through a static counter and an optional
 * callback.
 */
#pragma once

// Reflected classes shared by the object, config and delegate tests.

#include "CoreMinimal.h"
#include "UObject/ObjectGlobals.h"
#include "UObject/Reflection.h"

#include <functional>
#include <map>

enum class ETestMode : uint8
{
    First,
    Second,
    Third,
};
DECLARE_ENUM(ETestMode);

class UTestThing : public UObject
{
    OBJECT_BODY(UTestThing, UObject)

    int32 Count = 7;
    double Scale = 1.5;
    bool bEnabled = true;
    FString Label = "default";
    ETestMode Mode = ETestMode::Second;
    std::vector<FString> Recent;
    TObjectPtr<UObject> Other;
    std::map<FString, TObjectPtr<UObject>> Cache;

    // Count is part of the sum, so the result depends on the instance: with the default 7, Add(2,
    // 3) gives 12.
    int32 Add(int32 A, int32 B) { return A + B + Count; }
    void Remember(const FString& Text) { Recent.push_back(Text); }
    // The tag goes first: RememberValue(4, "n") stores "n4".
    void RememberValue(int32 Value, FString Tag) { Recent.push_back(Tag + FString::FromInt(Value)); }

    static int32 Destroyed;
    std::function<void()> OnDestroy;
    void BeginDestroy() override
    {
        // Counted before the callback runs, so OnDestroy already sees this object in Destroyed.
        ++Destroyed;
        if (OnDestroy)
        {
            OnDestroy();
        }
    }
};

class UTestDerivedThing : public UTestThing
{
    OBJECT_BODY(UTestDerivedThing, UTestThing)
    int32 Extra = 3;
};

class UTestOtherBranch : public UObject
{
    OBJECT_BODY(UTestOtherBranch, UObject)
};

class UTestSettings : public UObject
{
    OBJECT_BODY(UTestSettings, UObject)

    bool bShowGrid = true;
    int32 FieldOfView = 45;
    double Opacity = 0.5;
    FString LastFolder;
    ETestMode Mode = ETestMode::First;
    std::vector<FString> RecentFiles;
    int32 NotSaved = 1;
};

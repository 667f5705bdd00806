/*
 * Pins down how delegates behave when their bindings change or die: removing, adding and clearing
 * in the middle of a broadcast, bound objects that go away, and binding by function name. Lambdas
 * record their calls in local lists and counters captured by reference, which the tests compare
 * after a broadcast. UTestThing provides the member functions, and its Recent list shows what
 * reached it.
 */
#include "TestObjects.h"

#include "Delegates/DynamicDelegate.h"

#include <gtest/gtest.h>

namespace
{
using FIntEvent = TMulticastDelegate<void(int32)>;

TEST(MulticastDelegate, RemovalDuringBroadcastIsSafeAndTakesEffectAtOnce)
{
    FIntEvent Event;
    std::vector<FString> Calls;
    // Both handles are declared ahead of the lambdas that capture them by reference, and are
    // filled in before the first broadcast.
    FDelegateHandle Second;
    FDelegateHandle Third;
    Event.AddLambda([&](int32 Value) {
        Calls.push_back(FString::Printf("first %d", Value));
        Event.Remove(Third);  // a later binding: must not fire in this broadcast
    });
    Second = Event.AddLambda([&](int32) {
        Calls.push_back("second");
        Event.Remove(Second);  // removes itself while running
        // Runs after the binding has removed itself, so the callable must stay alive until it
        // returns. The new binding first fires in the next broadcast.
        Event.AddLambda([&](int32) { Calls.push_back("added"); });
    });
    Third = Event.AddLambda([&](int32) { Calls.push_back("third"); });

    Event.Broadcast(1);
    EXPECT_EQ(Calls, (std::vector<FString>{"first 1", "second"}));
    Calls.clear();
    Event.Broadcast(2);
    EXPECT_EQ(Calls, (std::vector<FString>{"first 2", "added"}));
    EXPECT_FALSE(Event.Remove(Second));
}

TEST(MulticastDelegate, ClearDuringBroadcastStopsTheRest)
{
    FIntEvent Event;
    int32 Calls = 0;
    Event.AddLambda([&](int32) {
        ++Calls;
        Event.Clear();
    });
    Event.AddLambda([&](int32) { ++Calls; });
    Event.Broadcast(0);
    EXPECT_EQ(Calls, 1);
    EXPECT_FALSE(Event.IsBound());
}

TEST(MulticastDelegate, ObjectBindingsStopWhenTheirObjectGoes)
{
    FIntEvent Event;
    UTestThing* Thing = NewObject<UTestThing>();
    int32 WeakCalls = 0;
    // The payload is stored with the binding and passed along with the value, so a broadcast of 5
    // is remembered as "payload5".
    Event.AddUObject(Thing, &UTestThing::RememberValue, FString("payload"));
    Event.AddWeakLambda(Thing, [&](int32) { ++WeakCalls; });
    auto Shared = std::make_shared<int32>(0);
    Event.AddSP(Shared, [](int32* Counter, int32 Value) { *Counter += Value; });

    Event.Broadcast(5);
    EXPECT_EQ(Thing->Recent, std::vector<FString>{"payload5"});
    EXPECT_EQ(WeakCalls, 1);
    EXPECT_EQ(*Shared, 5);

    // The strong reference keeps Thing readable below, so the bindings must stop at the garbage
    // mark and not only at destruction.
    TObjectPtr<UTestThing> KeepMemory(Thing);
    Thing->MarkAsGarbage();
    std::weak_ptr<int32> WeakShared = Shared;
    Shared.reset();
    Event.Broadcast(5);
    EXPECT_EQ(Thing->Recent.size(), 1u);
    EXPECT_EQ(WeakCalls, 1);
    EXPECT_FALSE(Event.IsBound());
}

TEST(MulticastDelegate, RemoveAllDropsEveryBindingOfAnObject)
{
    FIntEvent Event;
    struct FListener
    {
        int32 Calls = 0;
        void OnEvent(int32) { ++Calls; }
    } Listener;
    Event.AddRaw(&Listener, &FListener::OnEvent);
    Event.AddRaw(&Listener, &FListener::OnEvent);
    const FDelegateHandle Other = Event.AddLambda([](int32) {});
    // The same function bound twice counts as two bindings; the lambda belongs to no object and
    // stays.
    EXPECT_EQ(Event.RemoveAll(&Listener), 2);
    Event.Broadcast(0);
    EXPECT_EQ(Listener.Calls, 0);
    EXPECT_TRUE(Event.Remove(Other));
}

TEST(Delegate, ReturnValuesAndBindingState)
{
    TDelegate<int32(int32, int32)> Add;
    EXPECT_FALSE(Add.IsBound());
    UTestThing* Thing = NewObject<UTestThing>();
    Add.BindUObject(Thing, &UTestThing::Add);
    EXPECT_EQ(Add.Execute(1, 2), 10);  // 1 + 2 + Count
    EXPECT_EQ(Add.GetUObject(), Thing);
    Add.Unbind();
    EXPECT_FALSE(Add.IsBound());

    TDelegate<void()> Simple = TDelegate<void()>::CreateLambda([] {});
    EXPECT_TRUE(Simple.ExecuteIfBound());
    Simple.Unbind();
    EXPECT_FALSE(Simple.ExecuteIfBound());
}

TEST(DynamicDelegate, BindsByNameOnlyToFunctionsOfTheSameSignature)
{
    UTestThing* Thing = NewObject<UTestThing>();
    TScriptDelegate<int32(int32, int32)> ByName;
    ASSERT_TRUE(ByName.BindUFunction(Thing, "Add"));
    // 2 + 3 plus a Count of 7.
    EXPECT_EQ(ByName.Execute(2, 3), 12);
    EXPECT_FALSE(ByName.BindUFunction(Thing, "Remember"));  // exists, other signature
    EXPECT_FALSE(ByName.BindUFunction(Thing, "Missing"));
    // A failed bind also drops the binding that was there before, here the one to Add.
    EXPECT_FALSE(ByName.IsBound());

    TScriptMulticastDelegate<void(const FString&)> OnText;
    OnText.AddDynamic(Thing, &UTestThing::Remember);
    OnText.AddDynamic(Thing, &UTestThing::Remember);  // added once only
    EXPECT_TRUE(OnText.Contains(Thing, "Remember"));
    OnText.Broadcast("hello");
    EXPECT_EQ(Thing->Recent, std::vector<FString>{"hello"});
    OnText.RemoveDynamic(Thing, &UTestThing::Remember);
    EXPECT_FALSE(OnText.IsBound());
}
}

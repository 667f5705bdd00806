/*
 * Exercises the object system: how long objects live, how they are found by path, and what their
 * classes, properties and enums report. Lifetime has two stages, since marking an object as
 * garbage makes it invalid at once, while its memory goes at a later collection, and later still
 * if a strong reference holds it. Weak pointers and the shared Destroyed counter let the tests
 * watch both stages without keeping anything alive. Objects and redirects live in global state, so
 * tests compare counter differences and clean up what would outlast them.
 */
#include "TestObjects.h"

#include "UObject/CoreRedirects.h"

#include <gtest/gtest.h>

namespace
{
TEST(ObjectLifetime, OuterKeepsInnerAliveUntilInnerIsMarkedAsGarbage)
{
    UTestThing* Outer = NewObject<UTestThing>();
    // The root reference keeps Outer through the collection below. Inner is not rooted and
    // survives just because Outer holds it.
    Outer->AddToRoot();
    UTestThing* Inner = NewObject<UTestThing>(Outer);
    TWeakObjectPtr<UTestThing> WeakInner(Inner);

    CollectGarbage();
    EXPECT_EQ(WeakInner.Get(), Inner);
    EXPECT_EQ(Inner->GetOuter(), Outer);

    // Destroyed is shared by all tests in the process, so only the difference from this value
    // means anything.
    const int32 DestroyedBefore = UTestThing::Destroyed;
    // Marking takes effect at once for validity checks, weak pointers and the outer's list of
    // inners, although the object has not been destroyed yet.
    Inner->MarkAsGarbage();
    EXPECT_FALSE(IsValid(Inner));
    EXPECT_EQ(WeakInner.Get(), nullptr);
    EXPECT_TRUE(WeakInner.IsStale());
    std::vector<UObject*> OuterInners;
    Outer->GetInners(OuterInners);
    EXPECT_TRUE(OuterInners.empty());
    // Only flagged so far: the memory stays until the next collection point.
    EXPECT_EQ(UTestThing::Destroyed, DestroyedBefore);
    // Reading through the raw pointer works because the object has not been released; after the
    // release below Inner dangles.
    EXPECT_EQ(Inner->Count, 7);
    Inner->MarkAsGarbage();  // marking again is harmless

    // Inner is the one object marked here, and marking it twice must not count it twice.
    EXPECT_EQ(ReleaseMarkedObjects(), 1);
    EXPECT_EQ(UTestThing::Destroyed, DestroyedBefore + 1);  // only the outer held it, so it is gone
    // Outer is still rooted, so a collection alone would leave it behind for later tests. Marking
    // lets it go.
    Outer->MarkAsGarbage();
    CollectGarbage();
}

TEST(ObjectLifetime, MarkedObjectsGoAtTheNextCollectionWithWhatTheirDestructionMarks)
{
    // Both ways of collecting must follow the same rule, so the scenario runs once with each.
    struct FCase
    {
        const char* Name;
        std::function<int32()> Collect;
    };
    const std::vector<FCase> Cases = {{"release", [] { return ReleaseMarkedObjects(); }},
                                      {"collect", [] { return CollectGarbage(); }}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Clears leftovers from earlier tests, so they do not get mixed into the numbers below.
        CollectGarbage();
        UTestThing* First = NewObject<UTestThing>();
        First->AddToRoot();
        UTestThing* Second = NewObject<UTestThing>();
        Second->AddToRoot();
        TWeakObjectPtr<UTestThing> WeakSecond(Second);
        // Second becomes garbage while First is being destroyed, in the middle of the collection.
        // The captured raw pointer is good until then because Second is rooted.
        First->OnDestroy = [Second] { Second->MarkAsGarbage(); };

        const int32 DestroyedBefore = UTestThing::Destroyed;
        First->MarkAsGarbage();
        EXPECT_EQ(UTestThing::Destroyed, DestroyedBefore);
        EXPECT_TRUE(WeakSecond.IsValid());
        // One call must keep going until no marked object is left: First, then Second, which its
        // destruction marked. The return value may include other objects, so it is a lower bound,
        // while the counter below is exact.
        EXPECT_GE(Case.Collect(), 2);
        EXPECT_EQ(UTestThing::Destroyed, DestroyedBefore + 2);
        EXPECT_FALSE(WeakSecond.IsValid());
    }
}

TEST(ObjectLifetime, StrongReferenceOutlivesOuterAndMovesToTransientPackage)
{
    CollectGarbage();
    UTestThing* Outer = NewObject<UTestThing>();
    // Held is a strong reference to the inner object, while nothing strong points at its outer.
    TObjectPtr<UTestThing> Held = NewObject<UTestThing>(Outer, FName("HeldInner"));
    TWeakObjectPtr<UTestThing> WeakOuter(Outer);

    const int32 DestroyedBefore = UTestThing::Destroyed;
    EXPECT_GE(CollectGarbage(), 1);  // the outer was held by nothing but the transient package
    EXPECT_EQ(WeakOuter.Get(), nullptr);
    EXPECT_EQ(UTestThing::Destroyed, DestroyedBefore + 1);
    ASSERT_TRUE(IsValid(Held));
    // The old outer is gone, so the survivor is moved under the transient package and does not
    // keep a dangling outer pointer.
    EXPECT_EQ(Held->GetOuter(), GetTransientPackage());
    EXPECT_EQ(Held->Count, 7);

    // The weak pointer watches the object once Held lets go. Clearing Held drops the last strong
    // reference, and being in the transient package does not protect it.
    TWeakObjectPtr<UTestThing> WeakHeld(Held.Get());
    Held = nullptr;
    CollectGarbage();
    EXPECT_FALSE(WeakHeld.IsValid());
}

TEST(ObjectLifetime, GarbageMarkingReachesInnersButStrongReferencesKeepMemory)
{
    UTestThing* Outer = NewObject<UTestThing>();
    UTestThing* Inner = NewObject<UTestThing>(Outer);
    // A strong reference guards the memory but not the validity: Inner is marked along with its
    // outer and still can be read through KeepInner.
    TObjectPtr<UTestThing> KeepInner(Inner);
    Outer->MarkAsGarbage();

    EXPECT_TRUE(Inner->IsGarbage());
    EXPECT_FALSE(IsValid(Inner));
    EXPECT_EQ(TWeakObjectPtr<UTestThing>(Inner).Get(), nullptr);
    EXPECT_EQ(KeepInner->Count, 7);  // memory stays while referenced
}

TEST(ObjectLifetime, RootedObjectsSurviveGarbageCollection)
{
    UTestThing* Rooted = NewObject<UTestThing>();
    Rooted->AddToRoot();
    TWeakObjectPtr<UTestThing> Weak(Rooted);
    // The weak pointer adds no hold of its own, so the root reference is what keeps the object
    // here; the collection after RemoveFromRoot proves it.
    CollectGarbage();
    EXPECT_TRUE(Weak.IsValid());
    Rooted->RemoveFromRoot();
    CollectGarbage();
    EXPECT_FALSE(Weak.IsValid());
}

TEST(ObjectLifetime, CollectGarbageReleasesChainsOfTransientObjects)
{
    // Declared outside the block, so it can still be asked after the raw pointers are out of
    // scope.
    TWeakObjectPtr<UTestThing> WeakLast;
    {
        UTestThing* First = NewObject<UTestThing>();
        UTestThing* Second = NewObject<UTestThing>();
        First->Other = Second;  // Second is held by First and the package
        WeakLast = Second;
    }
    // Second is free to go only once First has been destroyed and dropped its reference. A single
    // collection has to work through the whole chain.
    CollectGarbage();
    EXPECT_FALSE(WeakLast.IsValid());
}

TEST(ObjectPaths, ObjectsAreFoundByPathAndNamesStayUnique)
{
    UPackage* Package = CreatePackage("/Game/PathTest");
    UTestThing* Top = NewObject<UTestThing>(Package, FName("Top"));
    UTestThing* Sub = NewObject<UTestThing>(Top, FName("Sub"));
    UTestThing* Deep = NewObject<UTestThing>(Sub, FName("Deep"));
    // The name is already taken under Top, so the new object must get another name and neither
    // replace nor return the existing one.
    UTestThing* Clash = NewObject<UTestThing>(Top, FName("Sub"));

    // A dot follows the package, a colon comes before the first object nested in the top-level
    // one, and deeper levels use dots again.
    EXPECT_EQ(Deep->GetPathName(), "/Game/PathTest.Top:Sub.Deep");
    EXPECT_EQ(FindObject<UTestThing>(nullptr, "/Game/PathTest.Top:Sub.Deep"), Deep);
    EXPECT_EQ(FindObject<UTestThing>(nullptr, "/game/pathtest.top:sub.deep"), Deep);  // names ignore case
    // With an outer given, the path is relative to it.
    EXPECT_EQ(FindObject<UTestThing>(Top, "Sub"), Sub);
    EXPECT_NE(Clash->GetFName(), Sub->GetFName());
    EXPECT_EQ(FindObject<UTestOtherBranch>(nullptr, "/Game/PathTest.Top"), nullptr);  // wrong class
    EXPECT_EQ(FindObject<UTestThing>(nullptr, "/Game/PathTest.Missing"), nullptr);

    // Marking reaches Deep through its outer, and garbage objects are no longer found by path even
    // though no collection has run.
    Sub->MarkAsGarbage();
    EXPECT_EQ(FindObject<UTestThing>(nullptr, "/Game/PathTest.Top:Sub.Deep"), nullptr);
    Top->MarkAsGarbage();
}

TEST(ObjectPaths, CoreRedirectsResolveOldClassAndPackagePaths)
{
    // The first redirect renames a single class, the second a whole package, so class names under
    // the old package carry over unchanged.
    FCoreRedirects::AddRedirectList(
        {FCoreRedirect(ECoreRedirectFlags::Type_Class, "/Script/OldTests.OldThing", "/Script/EngineCoreTests.TestThing"),
         FCoreRedirect(ECoreRedirectFlags::Type_Package, "/Script/FormerTests", "/Script/EngineCoreTests")},
        "Tests");
    EXPECT_EQ(FindObject<UClass>(nullptr, "/Script/OldTests.OldThing"), UTestThing::StaticClass());
    EXPECT_EQ(FindObject<UClass>(nullptr, "/Script/FormerTests.TestOtherBranch"), UTestOtherBranch::StaticClass());
    // A package redirect must match the full package name. This one merely begins with the old
    // name and stays unresolved.
    EXPECT_EQ(FindObject<UClass>(nullptr, "/Script/FormerTestsAndMore.TestThing"), nullptr);
    // Redirects are global, so they are cleared to keep later lookups from being rerouted.
    FCoreRedirects::Reset();
}

TEST(Classes, ClassesKnowTheirPackageParentAndDerivedClasses)
{
    UClass* Thing = UTestThing::StaticClass();
    EXPECT_EQ(Thing->GetName(), "TestThing");
    EXPECT_EQ(Thing->GetPathName(), "/Script/EngineCoreTests.TestThing");
    EXPECT_EQ(Thing->GetSuperClass(), UObject::StaticClass());
    EXPECT_EQ(Thing->GetClass(), UClass::StaticClass());

    std::vector<UClass*> Derived;
    GetDerivedClasses(Thing, Derived);
    // The comparison is exact: the class itself is not in the list, and neither is the unrelated
    // UTestOtherBranch.
    EXPECT_EQ(Derived, std::vector<UClass*>{UTestDerivedThing::StaticClass()});

    std::vector<UClass*> FromObject;
    // Without recursion just the direct children are listed: Thing is one, while UTestDerivedThing
    // sits a level deeper.
    GetDerivedClasses(UObject::StaticClass(), FromObject, /*bRecursive*/ false);
    EXPECT_NE(std::find(FromObject.begin(), FromObject.end(), Thing), FromObject.end());
    EXPECT_EQ(std::find(FromObject.begin(), FromObject.end(), UTestDerivedThing::StaticClass()), FromObject.end());

    // The class argument decides what is made, and the template type what it is returned as. A
    // class that does not derive from the template type gives null, as the last check shows.
    UObject* Made = NewObject<UTestThing>(nullptr, UTestDerivedThing::StaticClass());
    EXPECT_TRUE(Made->IsA<UTestDerivedThing>());
    EXPECT_NE(Cast<UTestThing>(Made), nullptr);
    EXPECT_EQ(Cast<UTestOtherBranch>(Made), nullptr);
    EXPECT_EQ(NewObject<UTestThing>(nullptr, UTestOtherBranch::StaticClass()), nullptr);
}

TEST(Classes, PropertiesAreListedInDeclarationOrderParentsFirst)
{
    std::vector<FString> Names;
    for (const FProperty* Property : UTestDerivedThing::StaticClass()->GetProperties())
    {
        Names.push_back(Property->GetName());
    }
    const std::vector<FString> Expected = {"Count", "Scale", "bEnabled", "Label", "Mode",
                                           "Recent", "Other", "Cache", "Extra"};
    EXPECT_EQ(Names, Expected);
    // Property lookup ignores case, like object names.
    const FProperty* Cache = UTestThing::StaticClass()->FindPropertyByName("cachE");
    ASSERT_NE(Cache, nullptr);
    EXPECT_EQ(Cache->GetKind(), EPropertyKind::Map);
    EXPECT_EQ(Cache->GetValueProperty()->GetKind(), EPropertyKind::Object);
}

TEST(Classes, MapPropertyHandsOutItsObjectValues)
{
    UTestThing* Holder = NewObject<UTestThing>();
    UTestThing* Kept = NewObject<UTestThing>();
    Holder->Cache["A"] = Kept;
    // A null value is still an entry and has to be visited; skipping it would hide a key from the
    // caller.
    Holder->Cache["B"] = nullptr;

    const FProperty* Cache = UTestThing::StaticClass()->FindPropertyByName("Cache");
    std::vector<UObject*> Values;
    // Reflection works on addresses: the property first finds the map inside Holder, then hands
    // out key and value addresses, and the value property turns the latter into an object pointer.
    Cache->ForEachElement(Cache->ContainerPtrToValuePtr(Holder), [&](const void*, const void* Value) {
        Values.push_back(Cache->GetValueProperty()->GetObjectPropertyValue(Value));
    });
    EXPECT_EQ(Values, (std::vector<UObject*>{Kept, nullptr}));
}

TEST(Classes, ResetToDefaultsCopiesEverythingButTheExcludedProperties)
{
    UTestDerivedThing* Thing = NewObject<UTestDerivedThing>();
    UObject* Cached = NewObject<UTestThing>();
    Thing->Count = 99;
    Thing->Label = "changed";
    Thing->Recent = {"a", "b"};
    Thing->Extra = 42;
    Thing->Cache["Keep"] = Cached;

    // The names listed are the ones to leave alone. Count returns to 7 and Extra to 3, which shows
    // that inherited and own properties are both reset.
    ASSERT_TRUE(ResetToClassDefaults(Thing, {FName("Cache"), FName("Label")}));
    EXPECT_EQ(Thing->Count, 7);
    EXPECT_EQ(Thing->Extra, 3);
    EXPECT_TRUE(Thing->Recent.empty());
    EXPECT_EQ(Thing->Label, "changed");
    EXPECT_EQ(Thing->Cache.at("Keep"), Cached);

    // Neither class derives from the other, so the copy is refused.
    UTestOtherBranch* Unrelated = NewObject<UTestOtherBranch>();
    EXPECT_FALSE(CopyReflectedProperties(Thing, Unrelated));
}

TEST(Classes, DefaultObjectIsSharedAndMarked)
{
    const UTestThing* Defaults = GetDefault<UTestThing>();
    // The same pointer comes back, so the default object is made once and not per call.
    EXPECT_EQ(Defaults, GetDefault<UTestThing>());
    EXPECT_TRUE(Defaults->HasAnyFlags(RF_ClassDefaultObject));
    EXPECT_EQ(Defaults->GetName(), "Default__TestThing");
}

TEST(Enums, NameTablesMapBothWays)
{
    // Names are accepted in any case and with or without the enum prefix. An unknown name gives
    // INDEX_NONE and an unknown value an empty string, so neither needs a check beforehand.
    UEnum* Enum = StaticEnum<ETestMode>();
    ASSERT_EQ(Enum->NumEnums(), 3);
    EXPECT_EQ(Enum->GetNameStringByValue(2), "Third");
    EXPECT_EQ(Enum->GetValueByNameString("second"), 1);
    EXPECT_EQ(Enum->GetValueByNameString("ETestMode::First"), 0);
    EXPECT_EQ(Enum->GetValueByNameString("Fourth"), INDEX_NONE);
    EXPECT_EQ(Enum->GetNameStringByValue(5), "");
    EXPECT_EQ(Enum->GetUnderlyingSize(), 1);
    EXPECT_EQ(Enum->GetPathName(), "/Script/EngineCoreTests.ETestMode");
}
}

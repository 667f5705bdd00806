// Gizmos bound to an object's FTransform and FVector properties: finding the property, where the
// gizmo starts, what a move writes back, and shut-down.

#include "ParametricAssets/ZVObjectUIBuilder.h"

#include "BaseGizmos/CombinedTransformGizmo.h"
#include "BaseGizmos/TransformGizmoUtil.h"
#include "InteractiveToolsContext.h"
#include "Logging/Log.h"
#include "ToolContextInterfaces.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

// The reflected base class holds Placement so that a lookup starting from the derived class has to
// reach an inherited property.
class UTestParametricBase : public UObject
{
    OBJECT_BODY(UTestParametricBase, UObject)

public:
    FTransform Placement;
};

// Each property serves a different lookup result: Offset is a struct of the vector type, and Count
// is no struct at all. Offset starts at (1, 2, 3), with three different components, so a swapped
// axis would show in the results.
class UTestParametricObject : public UTestParametricBase
{
    OBJECT_BODY(UTestParametricObject, UTestParametricBase)

public:
    FVector Offset = FVector(1, 2, 3);
    int32 Count = 0;
};

BEGIN_OBJECT_CLASS(UTestParametricBase, "ZorvaneUECoreTests")
    OBJECT_PROPERTY(Placement)
END_OBJECT_CLASS()

BEGIN_OBJECT_CLASS(UTestParametricObject, "ZorvaneUECoreTests")
    OBJECT_PROPERTY(Offset)
    OBJECT_PROPERTY(Count)
END_OBJECT_CLASS()

namespace
{
// Stub queries with fixed answers: no world, no viewport, a default view state and an untouched
// selection state. The fixture can therefore run a tools context without an editor behind it.
class FQueries : public IToolsContextQueriesAPI
{
public:
    UWorld* GetCurrentEditingWorld() const override { return nullptr; }
    void GetCurrentSelectionState(FToolBuilderState&) const override {}
    void GetCurrentViewState(FViewCameraState& StateOut) const override { StateOut = FViewCameraState(); }
    EToolContextCoordinateSystem GetCurrentCoordinateSystem() const override { return EToolContextCoordinateSystem::World; }
    EToolContextTransformGizmoMode GetCurrentTransformGizmoMode() const override { return EToolContextTransformGizmoMode::Combined; }
    FToolContextSnappingConfiguration GetCurrentSnappingSettings() const override { return {}; }
    UMaterialInterface* GetStandardMaterial(EStandardToolContextMaterials) const override { return nullptr; }
    FViewport* GetHoveredViewport() const override { return nullptr; }
    FViewport* GetFocusedViewport() const override { return nullptr; }
};

// Drops every message, undo step and change, so the tests see a move's effect only through the
// object itself and the modified callback.
class FTransactions : public IToolsContextTransactionsAPI
{
public:
    void DisplayMessage(const FText&, EToolMessageLevel) override {}
    void PostInvalidation() override {}
    void BeginUndoTransaction(const FText&) override {}
    void EndUndoTransaction() override {}
    void AppendChange(UObject*, std::unique_ptr<FToolCommandChange>, const FText&) override {}
    bool RequestSelectionChange(const FSelectedObjectsChangeList&) override { return true; }
};

// Captures log output for as long as the recorder is in scope. The constructor registers the
// object and the destructor removes it, so the log never keeps a pointer to a dead recorder.
class FWarningRecorder : public FOutputDevice
{
public:
    FWarningRecorder() { FLogging::AddOutputDevice(this); }
    ~FWarningRecorder() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        // Other categories and verbosities are ignored, so unrelated engine logging cannot upset
        // the count of warnings.
        if (Verbosity == ELogVerbosity::Warning && Category == FName("LogTemp")) Warnings.push_back(Message);
    }
    std::vector<std::string> Warnings;
};

// Builds a fresh context, builder and source object for each test. The context is given raw
// pointers to Queries and Transactions, which are members here and so outlive the shutdown done in
// the destructor body.
class ZVObjectUIBuilderTest : public ::testing::Test
{
protected:
    ZVObjectUIBuilderTest()
    {
        Context = NewObject<UInteractiveToolsContext>();
        Context->Initialize(&Queries, &Transactions);
        // The builder's gizmos are looked up in this context's gizmo manager, so the gizmo support
        // is registered before any test adds one.
        UE::TransformGizmoUtil::RegisterTransformGizmoContextObject(Context);
        Builder = NewObject<UZVObjectUIBuilder_ITF>();
        Builder->SetToolsContext(Context);
        // The callback captures the fixture and records each reported write in order, so a test
        // can check both that a write was reported and how often.
        Builder->SetOnPropertyModified([this](UObject* Object, const FString& Name) { Modified.emplace_back(Object, Name); });
        Source = NewObject<UTestParametricObject>();
    }
    ~ZVObjectUIBuilderTest() override
    {
        // The builder goes first because its gizmos live in the context's gizmo manager, which
        // must still be running when they are destroyed.
        Builder->Shutdown();
        Context->Shutdown();
        Context->MarkAsGarbage();
    }
    UCombinedTransformGizmo* GizmoFor(const char* Property) const
    {
        // The identifier is the object's name, a dot and the property name as it was passed in.
        // The static_cast is unchecked and relies on both kinds of builder gizmo being combined
        // transform gizmos; an unknown identifier is expected to give null.
        return static_cast<UCombinedTransformGizmo*>(Context->GizmoManager->FindGizmoByInstanceIdentifier(Source->GetName() + "." + Property));
    }

    FQueries Queries;
    FTransactions Transactions;
    TObjectPtr<UInteractiveToolsContext> Context;
    TObjectPtr<UZVObjectUIBuilder_ITF> Builder;
    TObjectPtr<UTestParametricObject> Source;
    std::vector<std::pair<UObject*, FString>> Modified;
};

// Runs each lookup case against the same builder, then tries a null object. A case expects either
// a gizmo or one exact warning.
TEST_F(ZVObjectUIBuilderTest, PropertiesAreFoundByNameAndTypeOrAWarningSaysWhy)
{
    struct FCase
    {
        const char* Property;
        bool bTransform;
        const char* Warning; // empty: a gizmo is made
    };
    // A struct property of the wrong type is reported as not found, as Offset is when an
    // FTransform is wanted. A property that is no struct, such as Count, gets its own message
    // naming the actual type.
    const std::vector<FCase> Cases = {
        {"Placement", true, ""},
        {"placement", true, ""}, // letter case does not matter; found on the base class
        {"OFFSET", false, ""},
        {"Offset", true, "Could not find a Property named Offset of CppType FTransform"},
        {"Count", true, "Property Count is not a StructProperty with CppType FTransform (is int32)"},
        {"Missing", false, "Could not find a Property named Missing of CppType FVector"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Property);
        // Declared inside the loop so that each case starts with an empty list of warnings.
        FWarningRecorder Recorder;
        TScriptInterface<IZVObjectUIBuilder> Chained;
        if (Case.bTransform) Builder->AddTransformGizmo(Source, Case.Property, Chained);
        else Builder->AddVector3Gizmo(Source, Case.Property, Chained);
        EXPECT_EQ(Chained.GetObject(), Builder.Get()) << "calls chain whatever happened";
        // An empty warning string starts with the terminating zero, so the right side is true
        // exactly for the cases that expect a gizmo.
        EXPECT_EQ(GizmoFor(Case.Property) != nullptr, *Case.Warning == 0);
        if (*Case.Warning)
        {
            ASSERT_EQ(Recorder.Warnings.size(), 1u);
            EXPECT_EQ(Recorder.Warnings[0], Case.Warning);
        }
        // Clears the gizmo before the next case. The following cases still create gizmos, so the
        // builder has to remain usable with the same context after a shutdown.
        Builder->Shutdown();
    }
    FWarningRecorder Recorder;
    TScriptInterface<IZVObjectUIBuilder> Chained;
    // With a null object there is no class to search, so the warning names only the requested
    // property.
    Builder->AddVector3Gizmo(nullptr, "Offset", Chained);
    EXPECT_EQ(Recorder.Warnings, (std::vector<std::string>{"Object for property Offset is null"}));
}

// Checks the start pose, the handles and the written value when no transform source is set. Scale
// is the exception to a plain copy: it is shown at the start but not taken from the move.
TEST_F(ZVObjectUIBuilderTest, ATransformGizmoWritesPositionAndRotationBackWithUnitScale)
{
    const FQuat Turn = FQuat::MakeFromEuler(FVector(0, 0, 90));
    // The scale of 2 differs from both the 3 in the later move and the 1 expected afterwards, so
    // neither keeping the old scale nor copying the new one would pass.
    Source->Placement = FTransform(Turn, FVector(10, 0, 0), FVector(2, 2, 2));
    TScriptInterface<IZVObjectUIBuilder> Chained;
    Builder->AddTransformGizmo(Source, "Placement", Chained);
    UCombinedTransformGizmo* Gizmo = GizmoFor("Placement");
    ASSERT_NE(Gizmo, nullptr);
    EXPECT_TRUE(Gizmo->GetGizmoTransform().Equals(Source->Placement)) << "the identity source leaves the start as it is";
    EXPECT_EQ(Gizmo->GetSubElements(), ETransformGizmoSubElements::StandardTranslateRotate);

    const FQuat Moved = FQuat::MakeFromEuler(FVector(30, 0, 0));
    // Setting the proxy's transform stands in for a user's drag. It takes the same route back to
    // the property without any mouse input.
    Gizmo->GetActiveTarget()->SetTransform(FTransform(Moved, FVector(5, 6, 7), FVector(3, 3, 3)));
    EXPECT_TRUE(Source->Placement.Equals(FTransform(Moved, FVector(5, 6, 7), FVector(1, 1, 1))));
    // One move must give one notification, carrying the object and the property name.
    ASSERT_EQ(Modified.size(), 1u);
    EXPECT_EQ(Modified[0], std::make_pair(static_cast<UObject*>(Source.Get()), FString("Placement")));
}

// Checks both directions of the mapping: property to world when the gizmo is made, and world back
// to property on a move. The base has a turn, an offset and a scale, so leaving out any one of
// them changes the numbers.
TEST_F(ZVObjectUIBuilderTest, GizmosWorkRelativeToTheBaseTransform)
{
    const FTransform Base(FQuat::MakeFromEuler(FVector(0, 0, 90)), FVector(100, 0, 0), FVector(2, 2, 2));
    Builder->SetTransformSource([Base] { return Base; });
    TScriptInterface<IZVObjectUIBuilder> Chained;
    Builder->AddVector3Gizmo(Source, "Offset", Chained);
    UCombinedTransformGizmo* Gizmo = GizmoFor("Offset");
    ASSERT_NE(Gizmo, nullptr);
    // A vector has no rotation to edit, so only the translation handles are present.
    EXPECT_EQ(Gizmo->GetSubElements(), ETransformGizmoSubElements::TranslateAllAxes | ETransformGizmoSubElements::TranslateAllPlanes);
    const FTransform Start = Gizmo->GetGizmoTransform();
    // Offset (1, 2, 3) is scaled to (2, 4, 6), turned a quarter about Z to (-4, 2, 6) and shifted
    // to (96, 2, 6).
    EXPECT_TRUE(Start.GetLocation().Equals(Base.TransformPosition(FVector(1, 2, 3)), 1e-9));
    EXPECT_TRUE(Start.GetRotation().Equals(Base.GetRotation(), 1e-9));

    Gizmo->GetActiveTarget()->SetTransform(FTransform(FVector(100, 8, 0)));
    // 8 along world Y is 8 along the base's X after its quarter turn, halved by its scale.
    EXPECT_TRUE(Source->Offset.Equals(FVector(4, 0, 0), 1e-9)) << Source->Offset.X << " " << Source->Offset.Y << " " << Source->Offset.Z;

    // This local turn of 45 degrees adds to the base's 90, so the gizmo should start at 135
    // degrees about Z.
    Source->Placement = FTransform(FQuat::MakeFromEuler(FVector(0, 0, 45)), FVector(1, 0, 0));
    Builder->AddTransformGizmo(Source, "Placement", Chained);
    UCombinedTransformGizmo* TransformGizmo = GizmoFor("Placement");
    ASSERT_NE(TransformGizmo, nullptr);
    const FTransform GizmoStart = TransformGizmo->GetGizmoTransform();
    EXPECT_TRUE(GizmoStart.GetRotation().Equals(Base.GetRotation() * Source->Placement.GetRotation(), 1e-9));
    // The local position (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0) and shifted by 100
    // along X.
    EXPECT_TRUE(GizmoStart.GetLocation().Equals(FVector(100, 2, 0), 1e-9));
    TransformGizmo->GetActiveTarget()->SetTransform(GizmoStart);
    EXPECT_TRUE(Source->Placement.Equals(FTransform(FQuat::MakeFromEuler(FVector(0, 0, 45)), FVector(1, 0, 0)), 1e-9)) << "a move to the start writes the start back";
}

// Covers the two ends of a binding's life: the source object dying while its gizmo is still up,
// and the builder shutting down.
TEST_F(ZVObjectUIBuilderTest, ShutdownDestroysTheGizmosAndADestroyedSourceIsNotWritten)
{
    TScriptInterface<IZVObjectUIBuilder> Chained;
    Builder->AddVector3Gizmo(Source, "Offset", Chained);
    Builder->AddTransformGizmo(Source, "Placement", Chained);
    ASSERT_EQ(Context->GizmoManager->NumGizmos(), 2);
    UTransformProxy* Proxy = GizmoFor("Offset")->GetActiveTarget();
    // The gizmo and its proxy are still alive at this point, so the next move reaches the builder
    // with a source that is no longer valid. The empty Modified list shows that no write was
    // reported.
    Source->MarkAsGarbage();
    Proxy->SetTransform(FTransform(FVector(9, 9, 9)));
    EXPECT_TRUE(Modified.empty());

    // A weak pointer watches the proxy without keeping it alive, so it can show whether the
    // builder let go.
    TWeakObjectPtr<UTransformProxy> WeakProxy = Proxy;
    Builder->Shutdown();
    EXPECT_EQ(Context->GizmoManager->NumGizmos(), 0);
    EXPECT_FALSE(WeakProxy.IsValid()) << "the builder releases its proxies";
    // A repeated shutdown must be harmless, and the fixture's destructor calls it once more.
    Builder->Shutdown();
}
}

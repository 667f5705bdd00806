// Object processors and the generator stack, reached through reflection as scripts reach them.

#include "ParametricAssets/ZVAssetProcessorUserData.h"
#include "ParametricAssets/ZVObjectProcessor.h"
#include "ParametricAssets/ZVObjectUIBuilder.h"

#include "Engine/StaticMesh.h"
#include "Logging/Log.h"
#include "UDynamicMesh.h"
#include "UObject/Reflection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A processor written the way a script would: it records its calls and adds one triangle.
class UTestRecordingProcessor : public UZVDynamicMeshProcessor
{
    OBJECT_BODY(UTestRecordingProcessor, UZVDynamicMeshProcessor)

public:
    FString Label;
    // Not owned. The vector must outlive each run of the processor; with null the triangle is
    // still added but no call is recorded.
    std::vector<FString>* Calls = nullptr;

    void OnProcessDynamicMesh_Implementation(UDynamicMesh* DynamicMesh) override
    {
        if (Calls) Calls->push_back(Label);
        DynamicMesh->EditMesh([](UE::Geometry::FDynamicMesh3& Mesh) {
            // Nothing is removed from these meshes, so the new vertices take the ids from Base on.
            // The first processor to run on an empty mesh uses 0, 1 and 2, the next 3, 4 and 5.
            // Base is also the X position, which keeps the triangles apart.
            const int32_t Base = Mesh.MaxVertexID();
            Mesh.AppendVertex(FVector3d(Base, 0, 0));
            Mesh.AppendVertex(FVector3d(Base, 1, 0));
            Mesh.AppendVertex(FVector3d(Base, 0, 1));
            Mesh.AppendTriangle(Base, Base + 1, Base + 2);
        });
    }
};

BEGIN_OBJECT_CLASS(UTestRecordingProcessor, "ZorvaneUECoreTests")
END_OBJECT_CLASS()

// A stack whose copy step keeps what it was given, as an editor build would.
class UTestCapturingStack : public UZVStaticMeshAssetGeneratorStack
{
    OBJECT_BODY(UTestCapturingStack, UZVStaticMeshAssetGeneratorStack)

public:
    // Starts at -1 so that a copy step that never ran can be told from one that received an empty
    // mesh.
    int32 CopiedTriangles = -1;
    // Weak: the temporary mesh is destroyed after the call, and the test asks whether it was.
    TWeakObjectPtr<UDynamicMesh> CopiedFrom;
    // A weak pointer reads as invalid both when it was never set and when its object is gone. This
    // flag tells the two apart, so the test can check it before it asks about the pointer.
    bool bCopied = false;
    void OnCopyResultToStaticMesh_Implementation(UDynamicMesh* GeneratedMesh, UStaticMesh*) override
    {
        // The triangle count is taken during the call, because the mesh can no longer be read once
        // the caller has let it go.
        CopiedFrom = GeneratedMesh;
        bCopied = GeneratedMesh != nullptr;
        CopiedTriangles = GeneratedMesh->GetTriangleCount();
    }
};

BEGIN_OBJECT_CLASS(UTestCapturingStack, "ZorvaneUECoreTests")
END_OBJECT_CLASS()

namespace
{
// Callers spell out Args, since the types must match the reflected signature exactly. Invoke
// receives just the address of the argument tuple, so the signature is checked first; a mismatch
// would have it read the storage as the wrong types. The null last argument fits the void return.
// A failed assertion ends this helper, not the test that called it.
template <typename... Args>
void CallByName(UObject* Target, const char* Name, Args... Values)
{
    UFunction* Function = Target->GetClass()->FindFunctionByName(FName(Name));
    ASSERT_NE(Function, nullptr) << Name;
    ASSERT_TRUE(Function->HasSignature<void(Args...)>()) << Name;
    std::tuple<Args...> Arguments(Values...);
    Function->Invoke(Target, &Arguments, nullptr);
}

// The processor keeps the address of Calls, so the vector has to be declared in the test that runs
// it and stay alive until the last call.
UTestRecordingProcessor* MakeRecorder(const char* Label, std::vector<FString>& Calls)
{
    UTestRecordingProcessor* Processor = NewObject<UTestRecordingProcessor>();
    Processor->Label = Label;
    Processor->Calls = &Calls;
    return Processor;
}

// Each class is looked up by its script path and must be the very object that StaticClass returns.
// Flags and functions are minimum sets: a class may have more of either without failing.
TEST(ZVObjectProcessors, AreReflectedClassesOfTheModuleWithTheirEvents)
{
    struct FCase
    {
        const char* Path;
        UClass* Class;
        EClassFlags Flags;
        std::vector<const char*> Functions;
    };
    const std::vector<FCase> Cases = {
        {"/Script/ZorvaneUECore.ZVObjectProcessor", UZVObjectProcessor::StaticClass(), CLASS_Abstract, {"OnRegisterPropertyWidgets"}},
        {"/Script/ZorvaneUECore.ZVDynamicMeshProcessor", UZVDynamicMeshProcessor::StaticClass(), CLASS_EditInlineNew,
         {"OnRegisterPropertyWidgets", "OnProcessDynamicMesh"}},
        {"/Script/ZorvaneUECore.ZVStaticMeshProcessor", UZVStaticMeshProcessor::StaticClass(), CLASS_EditInlineNew, {"OnProcessStaticMesh"}},
        {"/Script/ZorvaneUECore.ZVAssetProcessorUserData", UZVAssetProcessorUserData::StaticClass(),
         CLASS_Abstract | CLASS_EditInlineNew | CLASS_DefaultToInstanced, {"OnCollectChildParameterObjects"}},
        {"/Script/ZorvaneUECore.ZVStaticMeshAssetProcessor", UZVStaticMeshAssetProcessor::StaticClass(),
         CLASS_EditInlineNew | CLASS_DefaultToInstanced, {"OnProcessStaticMeshAsset"}},
        {"/Script/ZorvaneUECore.ZVStaticMeshAssetGeneratorStack", UZVStaticMeshAssetGeneratorStack::StaticClass(),
         CLASS_EditInlineNew | CLASS_DefaultToInstanced,
         {"OnCollectChildParameterObjects", "OnCopyResultToStaticMesh", "OnRunMeshGeneration", "RunStandardMeshGeneration"}},
        {"/Script/ZorvaneUECore.ZVObjectUIBuilder", UZVObjectUIBuilder::StaticClass(), CLASS_Interface, {"AddTransformGizmo", "AddVector3Gizmo"}},
        {"/Script/ZorvaneUECore.ZVObjectUIBuilder_ITF", UZVObjectUIBuilder_ITF::StaticClass(), CLASS_Transient,
         {"AddTransformGizmo", "AddVector3Gizmo"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Path);
        EXPECT_EQ(FindObject<UClass>(nullptr, Case.Path), Case.Class);
        EXPECT_TRUE(Case.Class->HasAllClassFlags(Case.Flags));
        for (const char* Function : Case.Functions) EXPECT_NE(Case.Class->FindFunctionByName(FName(Function)), nullptr) << Function;
    }
    EXPECT_TRUE(UZVAssetProcessorUserData::StaticClass()->IsChildOf<UAssetUserData>());
    EXPECT_TRUE(UZVObjectUIBuilder_ITF::StaticClass()->ImplementsInterface(UZVObjectUIBuilder::StaticClass()));
    std::vector<UClass*> Derived;
    GetDerivedClasses(UZVObjectProcessor::StaticClass(), Derived);
    EXPECT_NE(std::find(Derived.begin(), Derived.end(), UZVDynamicMeshProcessor::StaticClass()), Derived.end());
    EXPECT_NE(std::find(Derived.begin(), Derived.end(), UZVStaticMeshProcessor::StaticClass()), Derived.end());
}

TEST(ZVObjectProcessors, NativeDefaultsOfTheEventsDoNothing)
{
    UDynamicMesh* Mesh = NewObject<UDynamicMesh>();
    UStaticMesh* StaticMesh = NewObject<UStaticMesh>();
    int32 Changes = 0;
    // The listener counts change broadcasts, so an event that edited the mesh and left it empty
    // again would still be noticed.
    Mesh->OnMeshChanged.AddLambda([&](UDynamicMesh*, const FDynamicMeshChangeInfo&) { ++Changes; });

    CallByName<UDynamicMesh*>(NewObject<UZVDynamicMeshProcessor>(), "OnProcessDynamicMesh", Mesh);
    CallByName<UStaticMesh*>(NewObject<UZVStaticMeshProcessor>(), "OnProcessStaticMesh", StaticMesh);
    CallByName<UStaticMesh*>(NewObject<UZVStaticMeshAssetProcessor>(), "OnProcessStaticMeshAsset", StaticMesh);
    CallByName<TScriptInterface<IZVObjectUIBuilder>>(NewObject<UZVDynamicMeshProcessor>(), "OnRegisterPropertyWidgets",
                                                     TScriptInterface<IZVObjectUIBuilder>(NewObject<UZVObjectUIBuilder_ITF>()));
    EXPECT_EQ(Changes, 0);
    EXPECT_TRUE(Mesh->IsEmpty());

    // The result comes back through the argument, so the tuple has to live here. CallByName builds
    // its own copy of the arguments and would lose what the function wrote into it.
    std::tuple<std::vector<UObject*>> Children;
    UZVStaticMeshAssetProcessor* Plain = NewObject<UZVStaticMeshAssetProcessor>();
    Plain->GetClass()->FindFunctionByName(FName("OnCollectChildParameterObjects"))->Invoke(Plain, &Children, nullptr);
    EXPECT_TRUE(std::get<0>(Children).empty());
}

// Each recorder adds its label when it runs, so comparing the vectors checks which processors ran
// and in what order.
TEST(ZVObjectProcessors, TheStackRunsItsLiveGeneratorAndModifiersInOrder)
{
    struct FCase
    {
        const char* Name;
        bool bGenerator;
        bool bDestroyFirstModifier;
        std::vector<FString> Expected;
    };
    const std::vector<FCase> Cases = {
        {"generator and two modifiers", true, false, {"generator", "first", "second"}},
        {"no generator: both modifiers in order", false, false, {"first", "second"}},
        {"a destroyed modifier is skipped", true, true, {"generator", "second"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        std::vector<FString> Calls;
        UZVStaticMeshAssetGeneratorStack* Stack = NewObject<UZVStaticMeshAssetGeneratorStack>();
        if (Case.bGenerator) Stack->MeshGenerator = MakeRecorder("generator", Calls);
        // The null entry sits between the two modifiers in each case. It must be passed over
        // without ending the run, or "second" would be missing from the calls.
        Stack->ModifierStack = {MakeRecorder("first", Calls), nullptr, MakeRecorder("second", Calls)};
        // Marking the object leaves its pointer in the array, so the entry is not null and a plain
        // null check would not skip it.
        if (Case.bDestroyFirstModifier) Stack->ModifierStack[0]->MarkAsGarbage();

        CallByName<UDynamicMesh*>(Stack, "OnRunMeshGeneration", NewObject<UDynamicMesh>());
        EXPECT_EQ(Calls, Case.Expected);

        std::vector<UObject*> Children;
        // The children must be the same live objects that ran. The first case gives three, the
        // generator and two modifiers; the third gives two, as the null entry and the destroyed
        // modifier are both left out.
        Stack->OnCollectChildParameterObjects(Children);
        EXPECT_EQ(Children.size(), Case.Expected.size());
    }
}

// Listens to the log for as long as it exists: the constructor registers it and the destructor
// removes it, so the log never keeps a pointer to a dead recorder. Keep it in a local scope around
// the calls under test.
class FWarningRecorder : public FOutputDevice
{
public:
    FWarningRecorder() { FLogging::AddOutputDevice(this); }
    ~FWarningRecorder() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        // Other severities and categories are dropped, so unrelated log output does not upset the
        // count of warnings.
        if (Verbosity == ELogVerbosity::Warning && Category == FName("LogTemp")) Warnings.push_back(Message);
    }
    std::vector<std::string> Warnings;
};

TEST(ZVObjectProcessors, ProcessingAnAssetGeneratesIntoATemporaryMeshThatIsLetGo)
{
    std::vector<FString> Calls;
    UTestCapturingStack* Stack = NewObject<UTestCapturingStack>();
    Stack->MeshGenerator = MakeRecorder("generator", Calls);
    Stack->ModifierStack = {MakeRecorder("modifier", Calls)};
    CallByName<UStaticMesh*>(Stack, "OnProcessStaticMeshAsset", NewObject<UStaticMesh>());

    EXPECT_EQ(Calls, (std::vector<FString>{"generator", "modifier"}));
    // One triangle from the generator and one from the modifier, which shows that both worked on
    // the same mesh and that the copy step came after them.
    EXPECT_EQ(Stack->CopiedTriangles, 2);
    ASSERT_TRUE(Stack->bCopied);
    EXPECT_FALSE(Stack->CopiedFrom.IsValid()) << "the temporary mesh is marked as garbage after the call";

    // Created only now, so that nothing logged by the run above is counted.
    FWarningRecorder Recorder;
    // The plain stack does not override the copy step, so its native version runs and must answer
    // with exactly one warning.
    NewObject<UZVStaticMeshAssetGeneratorStack>()->OnProcessStaticMeshAsset(NewObject<UStaticMesh>());
    // Fatal on a mismatch, because the next line reads the first element.
    ASSERT_EQ(Recorder.Warnings.size(), 1u);
    EXPECT_NE(Recorder.Warnings[0].find("not supported at run time"), std::string::npos) << Recorder.Warnings[0];
}
}

// The repair through a hosted runtime, against stand-ins of the platform's hosting libraries (built
// beside the tests): the records reach the managed entry byte for byte, a result counts only when it
// comes back, failures to start or bind are reported once, and a folder without the hosting library
// falls back to the native repair without touching hostfxr.

#include "AutoRepairTestMeshes.h"
#include "ZVCSharpSubsystem.h"

#include "UObject/Package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace
{
using namespace AutoRepairTest;

enum EFakeMode : int
{
    EchoInput = 0,
    NoCallback = 1,
    InitFails = 2,
    BindFails = 3,
};

const std::string FakeDir = QELMARK_FAKE_DOTNET_DIR;

// The stand-in runtime's controls and records, read through its exports.
struct FFakeRuntime
{
    // FakeDir is joined without a separator and so has to end in a slash. The handle stays open
    // for the process, so the exports keep their values from one test to the next and SetUp has to
    // reset them.
    void* Library = dlopen((FakeDir + "libhostfxr.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    template <class T>
    T& Get(const char* Name) const
    {
        // dlsym yields the untyped address of an exported variable, so T must be the type the
        // library declares it with.
        return *static_cast<T*>(dlsym(Library, Name));
    }
    int& Mode() const { return Get<int>("FakeDotNet_Mode"); }
    int& InitCalls() const { return Get<int>("FakeDotNet_InitCalls"); }
    int& RepairCalls() const { return Get<int>("FakeDotNet_RepairCalls"); }
    // The export is a character array: the address of its first character serves as a
    // null-terminated string.
    std::string Text(const char* Name) const { return &Get<char>(Name); }
    template <class T>
    T Option(size_t Offset) const
    {
        T Value;
        // Copied bytewise because the packed record puts its doubles at offsets 4 and 12, where a
        // direct read of a double could be misaligned.
        std::memcpy(&Value, &Get<unsigned char>("FakeDotNet_LastOptions") + Offset, sizeof(T));
        return Value;
    }
};

class FAutoRepairHostingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here also skips the test body, which could not look up any export
        // without the library.
        ASSERT_NE(Fake.Library, nullptr) << dlerror();
        Fake.Mode() = EchoInput;
        // Each test starts the runtime afresh, so its first context must be the primary one again.
        Fake.InitCalls() = 0;
        Fake.RepairCalls() = 0;
        UZVCSharpSubsystem::SetLibraryDirectory(FakeDir);
        // Created directly, so no running engine is needed. The bound entry and the failure flag
        // belong to the object, which gives each test an unstarted runtime.
        Subsystem = NewObject<UZVCSharpSubsystem>(GetTransientPackage());
        Subsystem->OnRuntimeError.AddLambda([this](const FString& Text) { Errors.push_back(Text); });
    }

    FFakeRuntime Fake;
    UZVCSharpSubsystem* Subsystem = nullptr;
    std::vector<FString> Errors;
    // Twelve loose triangles with three vertices of their own each, so 36 vertices; a welded cube
    // would have 8.
    FDynamicMesh3 Cube = SoupMesh(CubeTriangles());
};
} // namespace

TEST_F(FAutoRepairHostingTest, RepairPassesTheRecordsAndTakesTheReturnedMesh)
{
    // Each value differs from its default, so a field that was not copied into the record would
    // show. 0.25 and 0.5 are exact in binary and can be compared with EXPECT_EQ.
    const FAutoRepairMeshOptions Options{0.25, 0.5, 7, 2};
    FDynamicMesh3 Output;
    ASSERT_TRUE(Subsystem->RunAutoRepair(Cube, &Output, Options));
    EXPECT_FALSE(Subsystem->IsUsingNativeRepair());
    EXPECT_EQ(Output.TriangleCount(), Cube.TriangleCount());
    EXPECT_EQ(Output.VertexCount(), Cube.VertexCount());

    // With 4-byte packing the fields follow without gaps: version at 0, the doubles at 4 and 12,
    // the integers at 20 and 24, 28 bytes in all. Natural alignment would move the first double to
    // 8.
    EXPECT_EQ(Fake.Option<int32>(0), 1);
    EXPECT_EQ(Fake.Option<double>(4), 0.25);
    EXPECT_EQ(Fake.Option<double>(12), 0.5);
    EXPECT_EQ(Fake.Option<int32>(20), 7);
    EXPECT_EQ(Fake.Option<int32>(24), 2);
    EXPECT_EQ(Fake.Get<int>("FakeDotNet_LastStatusBefore"), 0);
    EXPECT_GT(Fake.Get<long long>("FakeDotNet_LastInputSize"), 0);

    const std::string Directory = std::filesystem::absolute(FakeDir).string();
    EXPECT_EQ(Fake.Text("FakeDotNet_LastConfig"), Directory + "ZVToolCoreSharp.runtimeconfig.json");
    EXPECT_EQ(Fake.Text("FakeDotNet_LastAssembly"), Directory + "ZVToolCoreSharp.dll");
    // A .NET assembly-qualified name: namespace and class, then the assembly. The plus sign in the
    // delegate's name marks a type nested in the class.
    EXPECT_EQ(Fake.Text("FakeDotNet_LastTypeName"), "ZVToolCore.ZVMeshOps, ZVToolCoreSharp");
    EXPECT_EQ(Fake.Text("FakeDotNet_LastDelegateTypeName"), "ZVToolCore.ZVMeshOps+AutoRepairMesh_defn, ZVToolCoreSharp");

    // Started once: later repairs reuse the bound entry, and a null output still runs the repair.
    EXPECT_TRUE(Subsystem->RunAutoRepair(Cube, nullptr, Options));
    // Both calls belong to the one start: the second repair finds the entry bound and returns from
    // EnsureRuntime before any hosting code.
    EXPECT_EQ(Fake.InitCalls(), 2);
    EXPECT_EQ(Fake.RepairCalls(), 2);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(FAutoRepairHostingTest, RepairThatReturnsNothingIsNoSuccess)
{
    struct FCase
    {
        const char* Name;
        FDynamicMesh3 Input;
    };
    FCase Cases[] = {{"mesh, no callback", Cube}, {"empty mesh echoed back", FDynamicMesh3()}};
    for (FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The empty mesh does come back through the callback, which turns it down for having no
        // triangles; the cube gets no callback at all.
        Fake.Mode() = Case.Input.TriangleCount() > 0 ? NoCallback : EchoInput;
        // Starts with one triangle, so both clearing and replacing the output would be noticed.
        FDynamicMesh3 Output = SoupMesh({CubeTriangles()[0]});
        EXPECT_FALSE(Subsystem->RunAutoRepair(Case.Input, &Output, {}));
        EXPECT_EQ(Output.TriangleCount(), 1) << "the output is left as it was";
    }
    // Both cases got as far as the entry, so the false results come from the missing mesh and not
    // from a failed start or conversion.
    EXPECT_EQ(Fake.RepairCalls(), 2);
    EXPECT_TRUE(Errors.empty());
}

TEST_F(FAutoRepairHostingTest, StartAndBindFailuresAreReportedOnce)
{
    struct FCase
    {
        EFakeMode Mode;
        const char* Start;
    };
    const FCase Cases[] = {{InitFails, "Qelmark could not start its C# runtime (host context failed to load)."},
                           {BindFails, "Qelmark started its C# runtime but could not bind the required functions."}};
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Start);
        Fake.Mode() = Case.Mode;
        Fake.InitCalls() = 0;
        Errors.clear();
        // A failure is never cleared on an instance, so the second case needs a new one, with its
        // own listener.
        Subsystem = NewObject<UZVCSharpSubsystem>(GetTransientPackage());
        Subsystem->OnRuntimeError.AddLambda([this](const FString& Text) { Errors.push_back(Text); });

        FDynamicMesh3 Output;
        EXPECT_FALSE(Subsystem->RunAutoRepair(Cube, &Output, {}));
        ASSERT_EQ(Errors.size(), 1u);
        EXPECT_TRUE(Errors[0].starts_with(Case.Start));
        EXPECT_NE(Errors[0].find("Try installing the .NET 8 Runtime"), std::string::npos);
        // Only the difference matters: the second repair must stop at the failure flag, however
        // many calls the first attempt made.
        const int InitCallsAfterFailure = Fake.InitCalls();

        EXPECT_FALSE(Subsystem->RunAutoRepair(Cube, &Output, {}));
        EXPECT_EQ(Errors.size(), 1u) << "no second broadcast";
        EXPECT_EQ(Fake.InitCalls(), InitCallsAfterFailure) << "no second attempt";
        EXPECT_EQ(Output.TriangleCount(), 0);
        EXPECT_TRUE(Subsystem->bRuntimeFailed);
    }
    // Not reset inside the loop, so this covers both cases.
    EXPECT_EQ(Fake.RepairCalls(), 0);
}

TEST_F(FAutoRepairHostingTest, FolderWithoutHostingLibraryUsesTheNativeRepair)
{
    // The process ID keeps test processes running side by side out of each other's folder.
    const std::filesystem::path Empty = std::filesystem::temp_directory_path() / ("qelmark_no_dotnet_" + std::to_string(::getpid()));
    std::filesystem::create_directories(Empty);
    // Replacing the folder from SetUp still works here, because the subsystem has not been asked
    // for a repair yet.
    UZVCSharpSubsystem::SetLibraryDirectory(Empty.string() + "/");

    FTriangleSoup Open = CubeTriangles();
    // Leaves eleven loose triangles and a three-sided hole. A closed result therefore needs both
    // welding and hole filling, which an echoed input would not show.
    Open.pop_back();
    FDynamicMesh3 Output;
    ASSERT_TRUE(Subsystem->RunAutoRepair(SoupMesh(Open), &Output, {}));
    EXPECT_TRUE(Subsystem->IsUsingNativeRepair());
    EXPECT_TRUE(Output.IsClosed());
    // The repair hands meshes back wound inward, as the managed repair does.
    EXPECT_LT(SignedVolume(Output), 0.0);
    EXPECT_EQ(Fake.InitCalls(), 0) << "no hostfxr call without the hosting library";
    EXPECT_TRUE(Errors.empty());
    std::filesystem::remove_all(Empty);
}

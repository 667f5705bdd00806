// The native-library loader on plug-in folders that are missing pieces or hold files that do not
// load, the Linux library names it accepts, and the choice of back-end libraries.

#include "DllDirectoryStack.h"
#include "GgmlBackends.h"
#include "NativeLibraryLoader.h"
#include "TestLogCapture.h"
#include "ZUVURoriduzSettings.h"

#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>

// Builds throw-away plug-in folders under a temporary base, points the shared settings at them,
// and checks what LoadNativeLibraries, FindLibraryFile and ChooseBackendLibrary make of them.
// Results are read from the returned state, the search-folder stack, the captured log and, for
// dependencies, from calling into the loaded library. Junk files stand for broken libraries and
// small built ones for working ones, while the tests that need a real ggml skip that part when it
// is not installed. The settings, the folder stack and the loaded libraries belong to the whole
// process, so each must be put back before another test relies on them.
DEFINE_LOG_CATEGORY_STATIC(LogLoaderTest, Log, All);

namespace
{
namespace fs = std::filesystem;

// "TestModule" is also the key under which a test can redirect the library folder in
// LibraryDirectories.
const FNativeLibraryLayout TestLayout{"TestModule", &LogLoaderTest, "Binaries/ThirdParty/TestLibrary/Linux", "libtest.so",
                                  "test library directory not present: %s"};

class NativeLibraryLoader : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The settings are one shared object, so the values found here are kept for TearDown to
        // put back.
        Saved = FZUVURoriduzSettings::Get();
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // of the folder it creates.
        char Template[] = "/tmp/qelmark-loader-XXXXXX";
        ASSERT_NE(mkdtemp(Template), nullptr);
        Base = Template;
        // Starts from the defaults so that a GgmlDirectory or LibraryDirectories entry set earlier
        // cannot lead the loader out of the temporary base.
        FZUVURoriduzSettings::Get() = FZUVURoriduzSettings();
        FZUVURoriduzSettings::Get().PluginBaseDir = Base.string();
    }
    void TearDown() override
    {
        FZUVURoriduzSettings::Get() = Saved;
        fs::remove_all(Base);
    }

    fs::path GgmlDir() const { return Base / GgmlLibraryFolder; }
    fs::path LibraryDir() const { return Base / TestLayout.LibraryFolder; }
    // The file exists under the right name but is no ELF library, so a search by name finds it and
    // dlopen fails on it. The temporary stream is closed at the end of the statement, before the
    // loader looks.
    static void WriteJunk(const fs::path& Path) { std::ofstream(Path) << "not a shared library"; }

    FZUVURoriduzSettings Saved;
    fs::path Base;
    FTestLogCapture Log;
};

bool HasPrebuiltGgml()
{
    return fs::exists(fs::path(QELMARK_GGML_LIBRARY_DIR) / "libggml-base.so");
}
} // namespace

TEST_F(NativeLibraryLoader, EveryMissingOrBrokenPieceLeavesNothingLoaded)
{
    struct FCase
    {
        const char* Name;
        std::function<void(NativeLibraryLoader&)> Arrange;
        std::vector<FString> Messages;
    };
    // The cases go further into the loading step by step: base folder, ggml folder, library
    // folder, ggml base file, and last a base file that is there but does not load. That last one
    // expects two messages, the failed load and the missing library.
    const std::vector<FCase> Cases = {
        {"no plug-in", [](NativeLibraryLoader& T) { fs::remove_all(T.Base); }, {"ZUVURoriduz plugin not found"}},
        {"no ggml folder", [](NativeLibraryLoader& T) { fs::create_directories(T.LibraryDir()); },
         {"ggml library directory not present: " + (Base / GgmlLibraryFolder).string()}},
        {"no library folder", [](NativeLibraryLoader& T) { fs::create_directories(T.GgmlDir()); },
         {"test library directory not present: " + LibraryDir().string()}},
        {"no ggml base",
         [](NativeLibraryLoader& T) {
             fs::create_directories(T.GgmlDir());
             fs::create_directories(T.LibraryDir());
         },
         {"libggml-base.so missing from " + GgmlDir().string()}},
        {"ggml base does not load",
         [](NativeLibraryLoader& T) {
             fs::create_directories(T.GgmlDir());
             fs::create_directories(T.LibraryDir());
             WriteJunk(T.GgmlDir() / "libggml-base.so");
         },
         {"Failed to load " + (GgmlDir() / "libggml-base.so").string(), "libggml-base.so missing from"}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // Each case starts from an empty base folder, so pieces arranged by the case before cannot
        // help this one along.
        fs::remove_all(Base);
        fs::create_directories(Base);
        Case.Arrange(*this);
        FNativeLibraryState State;
        EXPECT_FALSE(LoadNativeLibraries(TestLayout, State));
        EXPECT_FALSE(State.bNativeLoaded);
        EXPECT_TRUE(State.DllHandles.empty());
        EXPECT_TRUE(State.DllDirectories.empty());
        EXPECT_TRUE(FDllDirectoryStack::Get().empty()) << "no folder stays pushed";
        for (const FString& Message : Case.Messages)
            EXPECT_GE(Log.Count(Message), 1) << Message;
    }
}

TEST_F(NativeLibraryLoader, LoadsTheModuleLibraryOnThePrebuiltGgml)
{
    if (!HasPrebuiltGgml())
        GTEST_SKIP() << "the prebuilt ggml is not installed (" << QELMARK_GGML_LIBRARY_DIR << "); scripts/setup.sh installs it";
    // Takes ggml from the prebuilt folder, which is why this test creates just the library folder
    // under the temporary base.
    FZUVURoriduzSettings::Get().GgmlDirectory = QELMARK_GGML_LIBRARY_DIR;
    fs::create_directories(LibraryDir());

    // A module library that does not load frees ggml again.
    WriteJunk(LibraryDir() / "libtest.so");
    FNativeLibraryState Broken;
    EXPECT_FALSE(LoadNativeLibraries(TestLayout, Broken));
    EXPECT_GE(Log.Count("Failed to load libtest.so from " + LibraryDir().string()), 1);
    EXPECT_TRUE(Broken.DllHandles.empty());
    EXPECT_TRUE(FDllDirectoryStack::Get().empty());

    // The versioned llama library of the prebuilt package stands in for the module's own.
    fs::remove(LibraryDir() / "libtest.so");
    // The key has to equal the layout's ModuleName. The entry then replaces the layout's
    // LibraryFolder, which can therefore hold the placeholder "unused".
    FZUVURoriduzSettings::Get().LibraryDirectories["TestModule"] = QELMARK_GGML_LIBRARY_DIR;
    const FNativeLibraryLayout LlamaLayout{"TestModule", &LogLoaderTest, "unused", "libllama.so", "%s"};
    FNativeLibraryState State;
    ASSERT_TRUE(LoadNativeLibraries(LlamaLayout, State));
    EXPECT_TRUE(State.bNativeLoaded);
    // The back-end libraries that ggml loads are not among these handles.
    EXPECT_EQ(State.DllHandles.size(), 3u) << "ggml base, ggml and the module library";
    // The ggml folder and the library folder are the same path here, yet two entries are expected:
    // equal folders are pushed separately and not merged.
    EXPECT_EQ(FDllDirectoryStack::Get().size(), 2u);

    // A second module finds the back ends registered and leaves them alone.
    const int32 BackendLoads = Log.Count("ggml: loaded");
    FNativeLibraryState Second;
    ASSERT_TRUE(LoadNativeLibraries(LlamaLayout, Second));
    EXPECT_EQ(Log.Count("ggml: loaded"), BackendLoads);
    // Freed before State, in the reverse order of loading, so that the folders on top of the stack
    // are the second module's: four entries go down to two.
    FreeNativeLibraries(Second);
    EXPECT_EQ(FDllDirectoryStack::Get().size(), 2u) << "only the second module's folders are popped";
    FreeNativeLibraries(State);
    EXPECT_FALSE(State.bNativeLoaded);
    EXPECT_TRUE(State.DllHandles.empty());
    EXPECT_TRUE(FDllDirectoryStack::Get().empty());
}

TEST_F(NativeLibraryLoader, DependenciesComeFromThePluginsFoldersOrNotAtAll)
{
    // The stand-in module library needs "libggml.so" and its run path names a folder holding
    // another copy, as a library linked against a system-wide ggml would.
    const fs::path Built(QELMARK_FAKE_PLUGIN_LIBRARY_DIR);
    const fs::path OtherCopy = fs::path(QELMARK_FAKE_OTHER_LIBRARY_DIR) / "libggml.so";
    struct FCase
    {
        // The two flags say where a copy of "libggml.so" is put, and BoundCopy is the text that
        // the copy bound to the module must return.
        const char* Name;
        bool bGgmlInGgmlFolder, bGgmlBesideModule;
        const char* BoundCopy; // null: the module is refused
    };
    const FCase Cases[] = {
        {"ggml in the ggml folder", true, false, "plugin"},
        {"ggml beside the module library", false, true, "plugin"},
        {"ggml in neither folder", false, false, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        fs::remove_all(Base);
        fs::create_directories(GgmlDir());
        fs::create_directories(LibraryDir());
        // Both are present in every case, so the place of "libggml.so" is the one thing that
        // differs.
        fs::copy_file(Built / "libggml-base.so", GgmlDir() / "libggml-base.so");
        fs::copy_file(Built / "libtest.so", LibraryDir() / "libtest.so");
        if (Case.bGgmlInGgmlFolder)
            fs::copy_file(Built / "libggml.so", GgmlDir() / "libggml.so");
        if (Case.bGgmlBesideModule)
            fs::copy_file(Built / "libggml.so", LibraryDir() / "libggml.so");

        FNativeLibraryState State;
        const bool bLoaded = LoadNativeLibraries(TestLayout, State);
        // RTLD_NOLOAD makes dlopen return a handle just for a library that is already loaded, so
        // the check does not itself bring in the other copy.
        EXPECT_EQ(dlopen(OtherCopy.c_str(), RTLD_LAZY | RTLD_NOLOAD), nullptr) << "the other copy was loaded";
        if (Case.BoundCopy)
        {
            ASSERT_TRUE(bLoaded);
            // The function passes on the answer of whichever "libggml.so" the dynamic linker bound
            // to the module, so the string tells the copies apart where a successful load alone
            // would not.
            auto Copy = reinterpret_cast<const char* (*)()>(dlsym(State.ModuleLibrary(), "fake_module_ggml_copy"));
            ASSERT_NE(Copy, nullptr);
            EXPECT_STREQ(Copy(), Case.BoundCopy);
        }
        else
        {
            EXPECT_FALSE(bLoaded);
            EXPECT_TRUE(State.DllHandles.empty());
            EXPECT_GE(Log.Count("libtest.so needs libggml.so, which is in none of the plug-in's folders (" + GgmlDir().string() + ", " +
                                LibraryDir().string() + ")"),
                      1);
        }
        // Unloads before the next case, since a "libggml.so" left in the process could meet the
        // next module's need. After a refusal the state is already empty and there is nothing to
        // free.
        FreeNativeLibraries(State);
    }
}

TEST_F(NativeLibraryLoader, FindsPlainAndVersionedLibraryNames)
{
    struct FCase
    {
        std::vector<const char*> Files;
        const char* Expected;
    };
    // The plain name wins over a versioned one, and a version may stand after ".so" or before it.
    // Names that merely begin with "libllama" do not count, so the last case expects an empty
    // path.
    const std::vector<FCase> Cases = {
        {{"libllama.so", "libllama.so.1"}, "libllama.so"},
        {{"libllama.so.1"}, "libllama.so.1"},
        {{"libllama.v0.5.0.so"}, "libllama.v0.5.0.so"},
        {{"libllama-common.so", "libllamax.so"}, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        fs::remove_all(Base);
        fs::create_directories(Base);
        for (const char* File : Case.Files)
            WriteJunk(Base / File);
        const FString Found = FindLibraryFile(Base.string(), "libllama.so");
        EXPECT_EQ(Found, Case.Expected ? (Base / Case.Expected).string() : FString()) << Case.Files.front();
    }
}

TEST_F(NativeLibraryLoader, ChoosesOnlyTheNamedBackEnds)
{
    // Variants that do not load score nothing; the plain library is the fallback.
    WriteJunk(Base / "libggml-cpu-fancy.so");
    WriteJunk(Base / "libggml-cpu.so");
    WriteJunk(Base / "libggml-vulkan.so");
    EXPECT_EQ(ChooseBackendLibrary(Base.string(), "cpu"), (Base / "libggml-cpu.so").string());
    // No file bears this name, and the Vulkan library lying in the folder is not offered in its
    // place.
    EXPECT_EQ(ChooseBackendLibrary(Base.string(), "cuda"), FString());

    if (!HasPrebuiltGgml())
        GTEST_SKIP() << "the prebuilt ggml is not installed; scripts/setup.sh installs it";
    const FString Chosen = ChooseBackendLibrary(QELMARK_GGML_LIBRARY_DIR, "cpu");
    // The hyphen at the end tells a processor-specific variant from the plain "libggml-cpu.so", so
    // the test fails if the fallback is chosen although a variant runs here.
    EXPECT_TRUE(FPaths::GetCleanFilename(Chosen).starts_with("libggml-cpu-")) << Chosen;
}

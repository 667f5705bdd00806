// The module starts only on the llama.cpp build its parameter records were written for: stand-ins
// of other builds, whose every function ends the process when called, are refused before any
// call, with a message naming both builds; the installed build passes the check.

#include "LlamaCppTestFixture.h"

TEST_F(LlamaCppTest, AnotherBuildOfTheLibraryIsRefusedBeforeItsFirstCall)
{
    if (!HasRealLibrary())
        GTEST_SKIP() << "the prebuilt ggml is not installed (" << LibraryDir() << "); scripts/setup.sh installs it with npm";
    struct FCase
    {
        const char* Folder;
        const char* Found;
    };
    const FCase Cases[] = {
        {"other-version", "the library is llama.cpp 0.6.1 on ggml commit 1234abc"},
        {"other-commit", "the library is llama.cpp 0.5.0-dev on ggml commit 1234abc"},
        {"no-identity", "the library is a llama.cpp that does not say which build it is"},
    };
    FZUVURoriduzSettings& Current = FZUVURoriduzSettings::Get();
    Current.PluginBaseDir = DataHome;
    Current.GgmlDirectory = LibraryDir();
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Folder);
        Current.LibraryDirectories["LlamaCpp"] = FString(QELMARK_FAKE_LLAMA_DIR) + "/" + Case.Folder;
        FModuleManager::Get().LoadModule("LlamaCpp");
        ASSERT_NE(FLlamaCppModule::GetLoaded(), nullptr);
        EXPECT_FALSE(FLlamaCppModule::GetLoaded()->IsNativeLoaded());
        EXPECT_EQ(Log.Count("LogLlamaCpp", FString("libllama.so: ") + Case.Found +
                                               ", but this program is built for llama.cpp 0.5.0-dev on ggml commit 0ad4a86 (the npm "
                                               "package @node-llama-cpp/linux-x64 3.22.1"),
                  1);
        FModuleManager::Get().UnloadModule("LlamaCpp");
    }
    EXPECT_EQ(Log.Count("LogLlamaCpp", "llama.cpp loaded"), 0);

    ASSERT_TRUE(StartOnRealLibrary()) << "the installed build passes";
    EXPECT_EQ(Log.Count("LogLlamaCpp", "llama.cpp loaded"), 1);
}

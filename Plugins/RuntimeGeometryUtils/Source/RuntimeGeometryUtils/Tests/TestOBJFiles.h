// Small OBJ fixtures written to a per-test temporary folder, and a log capture for checking messages.
#pragma once

#include "Logging/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// The folder lives as long as the object. Process id and test name are both in its path, so tests
// running in parallel processes do not share files.
class FTestOBJFiles
{
public:
    FTestOBJFiles()
    {
        // This is null outside a running test, so the object must be created inside one.
        const testing::TestInfo* Info = testing::UnitTest::GetInstance()->current_test_info();
        std::string Name = std::string(Info->test_suite_name()) + "_" + Info->name();
        for (char& C : Name)
        {
            // Parameterised tests have slashes in their names, which would otherwise turn into
            // nested folders.
            if (C == '/') C = '_';
        }
        Folder = std::filesystem::temp_directory_path() / ("rtgutils_" + std::to_string(::getpid()) + "_" + Name);
        std::filesystem::create_directories(Folder);
    }
    ~FTestOBJFiles()
    {
        // With an error code, remove_all reports a failure without throwing out of the destructor.
        std::error_code Ignored;
        std::filesystem::remove_all(Folder, Ignored);
    }

    std::string Write(const std::string& FileName, const std::string& Text) const
    {
        const std::filesystem::path Path = Folder / FileName;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is returned.
        std::ofstream(Path, std::ios::binary) << Text;
        return Path.string();
    }
    std::string Missing() const { return (Folder / "missing.obj").string(); }
    /** An existing folder whose name looks like a mesh file. */
    std::string MakeFolder(const std::string& Name) const
    {
        const std::filesystem::path Path = Folder / Name;
        std::filesystem::create_directories(Path);
        return Path.string();
    }

private:
    std::filesystem::path Folder;
};

// Listens to the log from construction to destruction; unregistering keeps the log from calling a
// destroyed object.
class FCapturedLog : public FOutputDevice
{
public:
    struct FLine
    {
        std::string Text;
        ELogVerbosity::Type Verbosity;
    };

    FCapturedLog() { FLogging::AddOutputDevice(this); }
    ~FCapturedLog() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type Verbosity, const FName& Category) override
    {
        if (Category == FName("LogTemp")) Lines.push_back({Message, Verbosity});
    }
    bool Contains(const std::string& Text, ELogVerbosity::Type Verbosity) const
    {
        for (const FLine& Line : Lines)
        {
            // The text may stand anywhere in the line, but the verbosity must match exactly.
            if (Line.Verbosity == Verbosity && Line.Text.find(Text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<FLine> Lines;
};

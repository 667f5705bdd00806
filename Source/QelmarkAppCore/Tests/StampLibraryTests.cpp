// Stamp files and the stamp library: pairs written in the browser's format read back exactly, the
// values the description accepts, hostile descriptions and images refused without harming the
// other stamps, the scan order and filter, the user folder, and the file-name sanitiser.

#include "StampFileWriter.h"

#include "Engine/Texture2D.h"
#include "Tools/Stamps/QKStampFileName.h"
#include "Tools/Stamps/QKStampLibrary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{
// Each pixel has a different alpha, and the first one pairs alpha 0 with a real colour. A reader
// that drops or blends the colour of transparent pixels would fail the exact comparisons.
const std::vector<FColor> TwoByTwo = {FColor(10, 200, 30, 0), FColor(255, 0, 0, 255), FColor(0, 255, 0, 128),
                                      FColor(0, 0, 255, 64)};

// Gives each test an empty stamp folder on disk, with room beside it for files that lie outside
// that folder.
class FStampLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the test name keep test programs that run at the same time out of
        // each other's folders.
        Root = fs::temp_directory_path() / ("qk_stamps_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An aborted run never reaches TearDown, so leftovers under the same path are cleared
        // first; a path that does not exist is no error here.
        fs::remove_all(Root);
        // The scanned folder sits one level below Root, so a test can put an image outside it and
        // TearDown still deletes everything.
        Folder = (Root / "Stamps").string();
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Root); }

    // Builds a new library from the disk on each call, so a test can change files between two
    // calls and compare what each one lists.
    FQKStampLibrary Scan(EQKStampTypeFilter Filter = EQKStampTypeFilter::All)
    {
        FQKStampLibrary Library;
        Library.TypeFilter = Filter;
        Library.Folders.push_back(Folder);
        Library.Rescan();
        return Library;
    }
    std::vector<FString> Names(const FQKStampLibrary& Library)
    {
        std::vector<FString> Out;
        for (const auto& Stamp : Library.Stamps)
            Out.push_back(Stamp->Name);
        return Out;
    }

    fs::path Root;
    std::string Folder;
};
} // namespace

TEST_F(FStampLibraryTest, WrittenPairsReadBackWithPixelsTypeAndMaskTexture)
{
    ASSERT_TRUE(StampFiles::WriteStamp(Folder, "Zebra", StampFiles::MakeImage(2, 2, TwoByTwo), false));
    ASSERT_TRUE(StampFiles::WriteStamp(Folder, "apple.v2", StampFiles::MakeImage(2, 2, TwoByTwo), true));
    const FQKStampLibrary Library = Scan();
    // The order ignores case: by plain character codes 'Z' (90) would come before 'a' (97). Only
    // the last extension is cut off, so the dot in "apple.v2" stays in the name.
    ASSERT_EQ(Names(Library), (std::vector<FString>{"apple.v2", "Zebra"}));

    const FQKStamp& Mask = *Library.GetStamp(0);
    EXPECT_EQ(Mask.Type, EQKStampType::AlphaMask);
    EXPECT_EQ(Mask.AlphaChannel, EQKStampAlphaChannel::A);
    EXPECT_EQ(Mask.Pixels, TwoByTwo); // the image's own colours, also for a mask
    // The temporary folder may itself be reached through a link, so the expected path is resolved
    // as well before comparing.
    EXPECT_EQ(Mask.ImagePath, fs::canonical(Folder).generic_string() + "/apple.v2.png");
    ASSERT_TRUE(Mask.Texture);
    // A mask's texture is white with the chosen channel as its alpha: pixels 1 and 3 have alpha
    // 255 and 64, and their red and blue are gone.
    EXPECT_EQ(Mask.Texture->GetPixels()[1], FColor(255, 255, 255, 255));
    EXPECT_EQ(Mask.Texture->GetPixels()[3], FColor(255, 255, 255, 64));

    const FQKStamp& Full = *Library.GetStamp(1);
    EXPECT_EQ(Full.Type, EQKStampType::FullRGBA);
    EXPECT_EQ(Full.Width, 2);
    EXPECT_EQ(Full.Height, 2);
    EXPECT_EQ(Full.Texture->GetPixels(), TwoByTwo);
    // An index past the end or below zero gives null instead of a stamp.
    EXPECT_EQ(Library.GetStamp(2), nullptr);
    EXPECT_EQ(Library.GetStamp(-1), nullptr);

    // The browser's alpha-only masks keep their channel choice; a mask from the largest colour.
    StampFiles::WriteText(Folder + "/Zebra.json",
                          "\xEF\xBB\xBF{\"primary_image\":\"Zebra.png\",\"use_as_alpha_channel\":\"  max \",\"type\":\"alphamask\"}");
    // The rewritten description starts with a UTF-8 byte order mark, pads the channel name with
    // spaces and spells the type in lower case; all three must be accepted.
    const std::shared_ptr<FQKStamp> MaxMask = QK::MakeSharedStamp();
    ASSERT_TRUE(MaxMask->LoadFromJSON(Folder + "/Zebra.json"));
    EXPECT_EQ(MaxMask->AlphaChannel, EQKStampAlphaChannel::MaxRGB);
    // Pixel 0 is (10, 200, 30) with alpha 0. Its largest colour is 200, whereas reading the alpha
    // channel would give 0.
    EXPECT_EQ(MaxMask->Texture->GetPixels()[0], FColor(255, 255, 255, 200));
    EXPECT_EQ(MaxMask->Pixels[0], TwoByTwo[0]);
}

TEST_F(FStampLibraryTest, DescriptionValuesFallBackToDefaults)
{
    struct FCase
    {
        // Null in Type or Channel leaves that key out of the description altogether.
        const char* Type;
        const char* Channel;
        EQKStampType ExpectedType;
        EQKStampAlphaChannel ExpectedChannel;
    };
    // An unknown or missing type means FullRGBA and an unknown or missing channel means A. The
    // channel is read for full-colour stamps too, as "Blue" with "RGBA" shows.
    const FCase Cases[] = {
        {nullptr, nullptr, EQKStampType::FullRGBA, EQKStampAlphaChannel::A},
        {"ALPHAMASK", "Green", EQKStampType::AlphaMask, EQKStampAlphaChannel::G},
        {" AlphaMask", "r", EQKStampType::FullRGBA, EQKStampAlphaChannel::R}, // type is not trimmed
        {"RGBA", "Blue", EQKStampType::FullRGBA, EQKStampAlphaChannel::B},
        {"FullColor", "purple", EQKStampType::FullRGBA, EQKStampAlphaChannel::A},
        {"AlphaMask", "MaxRGB", EQKStampType::AlphaMask, EQKStampAlphaChannel::MaxRGB},
    };
    // The image is written once; the loop then replaces only S.json, so the description is all
    // that differs between cases.
    StampFiles::WriteStamp(Folder, "S", StampFiles::MakeImage(2, 2, TwoByTwo), false);
    for (const FCase& Case : Cases)
    {
        // The key "extra" is unknown to the format and must not make the load fail.
        nlohmann::json Description = {{"primary_image", "S.png"}, {"extra", 5}};
        if (Case.Type)
            Description["type"] = Case.Type;
        if (Case.Channel)
            Description["use_as_alpha_channel"] = Case.Channel;
        StampFiles::WriteText(Folder + "/S.json", Description.dump());
        const std::shared_ptr<FQKStamp> Stamp = QK::MakeSharedStamp();
        ASSERT_TRUE(Stamp->LoadFromJSON(Folder + "/S.json")) << Description.dump();
        EXPECT_EQ(Stamp->Type, Case.ExpectedType) << Description.dump();
        EXPECT_EQ(Stamp->AlphaChannel, Case.ExpectedChannel) << Description.dump();
    }
}

TEST_F(FStampLibraryTest, HostileDescriptionsAndImagesAreLeftOut)
{
    const FImage Image = StampFiles::MakeImage(2, 2, TwoByTwo);
    StampFiles::WriteStamp(Folder, "Good", Image, false);
    fs::create_directories(Folder + "/sub");
    FImageUtils::SaveImageByExtension((Folder + "/sub/Inner.png").c_str(), Image);
    // This is a valid image, so a description that points to it can only be refused for where it
    // lies, not for its content.
    FImageUtils::SaveImageByExtension((Root / "Outside.png").string().c_str(), Image);
    fs::create_symlink(Root / "Outside.png", Folder + "/Link.png");
    StampFiles::WriteText(Folder + "/Garbage.png", "not an image at all");
    // A PNG header that claims 100000 x 100000 pixels.
    std::string Huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0", 33);
    // The header needs its explicit length of 33 because it contains zero bytes. At four bytes a
    // pixel the claimed size would take 40,000,000,000 bytes, while the file holds 4129.
    StampFiles::WriteText(Folder + "/Huge.png", Huge + std::string(4096, '\0'));

    struct FCase
    {
        const char* Name;
        std::string Description;
    };
    // Serialising through the JSON library escapes backslashes and quotes, so the path arrives
    // exactly as given. Descriptions that must be malformed are written by hand.
    auto Pointing = [](const std::string& Path) { return nlohmann::json{{"primary_image", Path}}.dump(); };
    // Most cases break one rule each. "HugeJson" is well formed and names a good image, so its
    // length is what counts; "BadUtf16" holds half of a surrogate pair and needs its length of 4
    // because of the zero byte.
    const std::vector<FCase> Cases = {
        {"BadJson", "{\"primary_image\": \"Good.png\""},
        {"NotObject", "[\"Good.png\"]"},
        {"NoImage", "{\"type\":\"FullRGBA\"}"},
        {"EmptyImage", Pointing("")},
        {"NumberImage", "{\"primary_image\": 7}"},
        {"Absolute", Pointing((Root / "Outside.png").string())},
        {"Parent", Pointing("../Outside.png")},
        {"ParentInside", Pointing("sub/../../Outside.png")},
        {"Drive", Pointing("C:\\Outside.png")},
        {"Network", Pointing("\\\\server\\share\\Outside.png")},
        {"Url", Pointing("file://localhost/etc/passwd")},
        {"Symlink", Pointing("Link.png")},
        {"Folder", Pointing("sub")},
        {"Missing", Pointing("Nowhere.png")},
        {"Undecodable", Pointing("Garbage.png")},
        {"HugeImage", Pointing("Huge.png")},
        {"HugeJson", "{\"primary_image\":\"Good.png\",\"pad\":\"" + std::string(100000, 'x') + "\"}"},
        {"BadUtf16", std::string("\xFF\xFE\x00\xD8", 4)},
    };
    for (const FCase& Case : Cases)
    {
        // The refused files stay in the folder, so the scan at the end has to step over all of
        // them.
        StampFiles::WriteText(Folder + "/" + Case.Name + ".json", Case.Description);
        const std::shared_ptr<FQKStamp> Stamp = QK::MakeSharedStamp();
        EXPECT_FALSE(Stamp->LoadFromJSON(Folder + "/" + Case.Name + ".json")) << Case.Name;
    }
    // A relative path into a sub-folder, written with backslashes, and a UTF-16 description are fine.
    StampFiles::WriteText(Folder + "/Inner.json", Pointing("sub\\Inner.png"));
    // FF FE marks little-endian UTF-16; each ASCII character then becomes its own byte followed by
    // a zero.
    std::string Utf16 = "\xFF\xFE";
    for (char C : Pointing("Good.png"))
        Utf16 += {C, '\0'};
    StampFiles::WriteText(Folder + "/Wide.json", Utf16);

    // A stamp is named after its description, not its image: "Wide" uses Good.png and is still
    // listed beside "Good". Images without a description, such as Link.png, do not appear.
    EXPECT_EQ(Names(Scan()), (std::vector<FString>{"Good", "Inner", "Wide"}));
    EXPECT_EQ(Scan().GetStamp(1)->ImagePath, fs::canonical(Folder).generic_string() + "/sub/Inner.png");
}

TEST_F(FStampLibraryTest, ScanOrderFilterAndFolders)
{
    const FImage Image = StampFiles::MakeImage(2, 2, TwoByTwo);
    StampFiles::WriteStamp(Folder, "b", Image, true);
    StampFiles::WriteStamp(Folder, "_first", Image, false);
    StampFiles::WriteStamp(Folder, "C", Image, false);
    // The extension is matched without regard to case, so C stays a stamp, while the same kind of
    // content in C.txt is ignored.
    fs::rename(Folder + "/C.json", Folder + "/C.JSON");
    StampFiles::WriteText(Folder + "/C.txt", "{\"primary_image\":\"C.png\"}");
    fs::create_directories(Folder + "/nested");
    StampFiles::WriteStamp(Folder + "/nested", "deep", Image, false);

    // Compared in lower case, '_' (95) comes before 'b' (98) and 'c' (99); in upper case it would
    // come last. "deep" is absent because sub-folders are not scanned.
    EXPECT_EQ(Names(Scan()), (std::vector<FString>{"_first", "b", "C"}));
    EXPECT_EQ(Names(Scan(EQKStampTypeFilter::FullRGBAOnly)), (std::vector<FString>{"_first", "C"}));
    EXPECT_EQ(Names(Scan(EQKStampTypeFilter::AlphaMaskOnly)), (std::vector<FString>{"b"}));

    FQKStampLibrary Two;
    Two.Folders = {Folder + "/nested", Folder};
    Two.Rescan();
    // Folders keep their given order and names are sorted only within each one, so "deep" comes
    // before "_first".
    EXPECT_EQ(Names(Two), (std::vector<FString>{"deep", "_first", "b", "C"}));
}

TEST_F(FStampLibraryTest, UserFolderIsCreatedAndListedOnce)
{
    const char* OldData = std::getenv("XDG_DATA_HOME");
    // The text is copied because changing the variable can invalidate the pointer from getenv.
    // OldData is used afterwards only to tell whether the variable was set.
    const std::string Saved = OldData ? OldData : "";
    ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    std::vector<FString> Folders;
    EXPECT_TRUE(QK::AddUserStampsFolder(Folders));
    // Adding the folder again still succeeds but must not list it twice.
    EXPECT_TRUE(QK::AddUserStampsFolder(Folders));
    ASSERT_EQ(Folders.size(), 1u);
    EXPECT_EQ(Folders[0], QK::GetStampsFolderPath());
    EXPECT_TRUE(fs::is_directory(Folders[0].c_str()));
    EXPECT_NE(Folders[0].find("Qelmark2/Stamps"), FString::npos);

    // A file where the folder should be: nothing can be created, nothing is listed.
    fs::remove_all(Root / "data");
    StampFiles::WriteText((Root / "data" / "Qelmark2").string(), "a file");
    std::vector<FString> None;
    EXPECT_FALSE(QK::AddUserStampsFolder(None));
    EXPECT_TRUE(None.empty());
    // The environment is shared by the whole process, so later tests need the old state back. An
    // unset variable is removed again, since an empty one is not the same.
    if (OldData)
        ::setenv("XDG_DATA_HOME", Saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(StampFileNameTest, OnlyLettersAndDigitsBecomeFileNames)
{
    // An empty result means no usable name is left. Device names reserved by Windows are refused
    // in any case, but only as whole names, so "Console" and "COM10" pass. The 70 digits are cut
    // to 64.
    const std::pair<const char*, const char*> Cases[] = {
        {"  Filename: GreenSlime ", "GreenSlime"},
        {"\"'Green Slime'\"", "GreenSlime"},
        {"`Moss`", "Moss"},
        {"../../etc/passwd", "etcpasswd"},
        {"..", ""},
        {"a/b\\c.png", "abcpng"},
        {"%s%n%x", "snx"},
        {"!!!", ""},
        {"CON", ""},
        {"lpt1", ""},
        {"Com9", ""},
        {"Console", "Console"},
        {"COM10", "COM10"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890", "1234567890123456789012345678901234567890123456789012345678901234"},
    };
    for (const auto& [Input, Expected] : Cases)
        EXPECT_EQ(QK::SanitizeStampFileName(Input), Expected) << Input;
}

// Runs the real program under Xvfb with Mesa: it opens its window, draws the ground grid and the
// interface over an empty unsaved scene, writes a capture of its viewport, quits and saves its
// user settings; the runtimes laid out beside it load.

#include "XvfbDisplay.h"

#include "Image/ImageUtils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
/** Runs Program with Arguments and waits up to TimeoutSeconds; the exit status, or -1 on a timeout or
    a crash. */
int RunProgram(const std::string& Program, const std::vector<std::string>& Arguments, int TimeoutSeconds)
{
    const pid_t Child = fork();
    if (Child == 0)
    {
        std::vector<char*> Argv;
        Argv.push_back(const_cast<char*>(Program.c_str()));
        for (const std::string& Argument : Arguments)
        {
            Argv.push_back(const_cast<char*>(Argument.c_str()));
        }
        Argv.push_back(nullptr);
        execv(Program.c_str(), Argv.data());
        _exit(127);
    }
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(TimeoutSeconds);
    while (std::chrono::steady_clock::now() < Deadline)
    {
        int Status = 0;
        if (waitpid(Child, &Status, WNOHANG) == Child)
        {
            return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    return -1;
}

std::string ReadText(const std::filesystem::path& Path)
{
    std::ifstream File(Path);
    std::stringstream Text;
    Text << File.rdbuf();
    return Text.str();
}

TEST(ApplicationSmoke, DrawsTheGridOverAnEmptySceneAndQuitsCleanly)
{
    FXvfbDisplay Display;
    if (!Display.Start())
    {
        GTEST_SKIP() << "No Xvfb binary or display";
    }
    const std::filesystem::path Root =
        std::filesystem::temp_directory_path() / ("qelmark_smoke_" + std::to_string(::getpid()));
    std::filesystem::remove_all(Root);
    std::filesystem::create_directories(Root);
    setenv("XDG_CONFIG_HOME", (Root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
    const std::filesystem::path Shot = Root / "shot.png";

    ASSERT_EQ(RunProgram(QELMARK_EXECUTABLE, {"--smoke-capture=" + Shot.string()}, 120), 0);

    EXPECT_TRUE(std::filesystem::exists(Root / "config" / "Qelmark2" / "GameUserSettings.ini"))
        << "user settings are saved when the program quits";
    const std::string Report = ReadText(Shot.string() + ".txt");
    EXPECT_NE(Report.find("scene=(Unsaved)"), std::string::npos) << Report;
    EXPECT_NE(Report.find("objects=0"), std::string::npos) << Report;

    FImage Image;
    ASSERT_TRUE(FImageUtils::LoadImage(Shot.c_str(), Image));
    ASSERT_EQ(Image.Format, ERawImageFormat::BGRA8);
    ASSERT_GT(Image.SizeX, 200);
    ASSERT_GT(Image.SizeY, 200);
    // In the middle of the view, below the horizon, the grid's grey lines cross the darker ground.
    int32 LinePixels = 0;
    int32 GroundPixels = 0;
    for (int32 Y = Image.SizeY * 55 / 100; Y < Image.SizeY * 85 / 100; ++Y)
    {
        for (int32 X = Image.SizeX * 35 / 100; X < Image.SizeX * 65 / 100; ++X)
        {
            const uint8* Pixel = &Image.RawData[(size_t(Y) * size_t(Image.SizeX) + size_t(X)) * 4];
            const int B = Pixel[0], G = Pixel[1], R = Pixel[2];
            const bool bGrey = std::abs(R - G) < 10 && std::abs(G - B) < 10;
            if (bGrey && G > 45 && G < 140)
            {
                ++LinePixels;
            }
            else if (bGrey && G <= 40)
            {
                ++GroundPixels;
            }
        }
    }
    EXPECT_GT(LinePixels, 50) << "grid lines";
    EXPECT_GT(GroundPixels, LinePixels) << "ground between the lines";
    // The main menu bar's light text along the top edge.
    int32 TextPixels = 0;
    for (int32 Y = 0; Y < 30 && Y < Image.SizeY; ++Y)
    {
        for (int32 X = 0; X < Image.SizeX / 4; ++X)
        {
            TextPixels += Image.RawData[(size_t(Y) * size_t(Image.SizeX) + size_t(X)) * 4 + 1] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(TextPixels, 20) << "menu bar";
    if (std::filesystem::exists(QELMARK_ONNXRUNTIME_LIBRARY))
    {
        const std::string Log = ReadText(Root / "data" / "Qelmark2" / "Logs" / "Qelmark2.log");
        EXPECT_NE(Log.find("NNERuntimeORTCpu registered (ONNX Runtime 1.30.0"), std::string::npos)
            << "background removal's runtime loads from beside the executable";
    }
    std::filesystem::remove_all(Root);
}
} // namespace

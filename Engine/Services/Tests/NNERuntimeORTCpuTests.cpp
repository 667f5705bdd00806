// ONNX Runtime on the CPU behind the engine's runtime interface, on the real library: loading by
// absolute path and refusing what is not the runtime or not its interface version, a model the
// test writes run on the caller's buffers with fixed and free dimensions, the module's
// registration, and failures told with the runtime's own message.

#include "NNE/NNERuntimeORTCpu.h"
#include "OnnxTestModel.h"

#include "Logging/Log.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

namespace
{
// Collects log lines so that a test can check the text of a failure. It is registered for exactly
// its own lifetime, and the mutex allows lines to arrive from another thread while a test
// searches.
class FErrorLines : public FOutputDevice
{
public:
    FErrorLines() { FLogging::AddOutputDevice(this); }
    ~FErrorLines() override { FLogging::RemoveOutputDevice(this); }
    void Serialize(const char* Message, ELogVerbosity::Type, const FName&) override
    {
        std::lock_guard Lock(Mutex);
        Text += FString(Message) + "\n";
    }
    // Searches everything logged since construction. Nothing is cleared between steps, so each
    // expected message in a test should be distinct.
    bool Contains(const FString& Part) const
    {
        std::lock_guard Lock(Mutex);
        return Text.find(Part) != FString::npos;
    }

private:
    mutable std::mutex Mutex;
    FString Text;
};

// Loads the real library anew for each test. Log is a member and therefore already listening when
// SetUp runs.
class NNERuntimeORTCpu : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping or failing an assertion in SetUp keeps the test body from running, so the
        // bodies can use Runtime without a null check.
        if (!FPaths::FileExists(QELMARK_ONNXRUNTIME_LIBRARY))
            GTEST_SKIP() << "ONNX Runtime is not installed (scripts/setup.sh installs it)";
        FString Error;
        Runtime = FNNERuntimeORTCpu::Load(QELMARK_ONNXRUNTIME_LIBRARY, Error);
        ASSERT_NE(Runtime, nullptr) << Error;
    }

    // Builds the test model with the given shapes, where 0 marks a free dimension, and hands its
    // bytes to the runtime. The result is null when the runtime refuses the model.
    std::shared_ptr<INNEModelInstanceRunSync> Instance(const std::vector<int64_t>& InputShape, const std::vector<int64_t>& OutputShape)
    {
        const std::vector<uint8_t> Bytes = OnnxTestModel::ChannelMeanSigmoid(InputShape, OutputShape);
        return Runtime->CreateModelInstance(std::vector<uint8>(Bytes.begin(), Bytes.end()));
    }

    std::shared_ptr<FNNERuntimeORTCpu> Runtime;
    FErrorLines Log;
};

float Sigmoid(float Value)
{
    return 1.0f / (1.0f + std::exp(-Value));
}
} // namespace

// A plain TEST rather than the fixture, so these refusals are checked even where ONNX Runtime is
// not installed.
TEST(NNERuntimeORTCpuLoad, RefusesWhatIsNotTheRuntimeItReads)
{
    struct FCase
    {
        FString Path;
        FString Reason;
    };
    // Each case gets one stage further than the one before: the path check, loading the library,
    // finding its entry point, and asking for the interface version. Matching the reason proves
    // which stage refused. The third case relies on a real shared library being at that path.
    const std::vector<FCase> Cases = {
        {"libonnxruntime.so.1", "absolute path"},
        {"/nonexistent/libonnxruntime.so.1", "could not be loaded"},
        {"/usr/lib/x86_64-linux-gnu/libz.so.1", "has no OrtGetApiBase"},
        {QELMARK_FAKE_ORT_WITHOUT_API, "ONNX Runtime 1.2.0 at " QELMARK_FAKE_ORT_WITHOUT_API " does not offer C interface version 30"},
    };
    for (const FCase& Case : Cases)
    {
        FString Error;
        EXPECT_EQ(FNNERuntimeORTCpu::Load(Case.Path, Error), nullptr) << Case.Path;
        EXPECT_NE(Error.find(Case.Reason), FString::npos) << Error;
    }
}

TEST_F(NNERuntimeORTCpu, RunsAModelOnTheCallersBuffers)
{
    EXPECT_EQ(Runtime->GetLibraryVersion(), "1.30.0");
    const auto Model = Instance({1, 3, 1, 2}, {1, 1, 1, 2});
    ASSERT_NE(Model, nullptr);
    // Without a given shape the model's own fixed one is used.
    std::vector<float> Input = {0.3f, -0.9f, 0.6f, 0.0f, 0.0f, 0.3f}; // planes: (0.3, -0.9), (0.6, 0.0), (0.0, 0.3)
    // A sigmoid never gives -1, so an output that was not written would be noticed.
    std::vector<float> Mask(2, -1.0f);
    // Bindings are sized in bytes, hence the factor 4 for floats.
    ASSERT_TRUE(Model->RunSync({{Input.data(), Input.size() * 4}}, {{Mask.data(), Mask.size() * 4}}));
    // The channel means are (0.3 + 0.6 + 0.0) / 3 = 0.3 and (-0.9 + 0.0 + 0.3) / 3 = -0.2.
    EXPECT_NEAR(Mask[0], Sigmoid(0.3f), 1e-6);
    EXPECT_NEAR(Mask[1], Sigmoid(-0.2f), 1e-6);

    EXPECT_FALSE(Model->SetInputTensorShapes({{1, 3, 1, 3}})) << "a fixed dimension differs";
    EXPECT_FALSE(Model->SetInputTensorShapes({{1, 3, 2}})) << "another rank";
    EXPECT_FALSE(Model->SetInputTensorShapes({{1, 3, 1, 2}, {1}})) << "two inputs for a model of one";
    EXPECT_TRUE(Model->SetInputTensorShapes({{1, 3, 1, 2}}));

    std::vector<float> Short(1);
    // The output needs two floats, 8 bytes, but only 4 are bound.
    EXPECT_FALSE(Model->RunSync({{Input.data(), Input.size() * 4}}, {{Short.data(), 4}}));
    EXPECT_TRUE(Log.Contains("the model's output 'mask' does not fit the buffer bound to it"));
    // Here the input is at fault: 8 bytes hold two floats where the shape 1 x 3 x 1 x 2 needs six.
    EXPECT_FALSE(Model->RunSync({{Input.data(), 8}}, {{Mask.data(), 8}}));
    EXPECT_TRUE(Log.Contains("the buffer bound to input 'input' does not hold its shape's floats"));
}

TEST_F(NNERuntimeORTCpu, FreeDimensionsTakeTheShapeTheCallerSets)
{
    const auto Model = Instance({1, 3, 0, 0}, {1, 1, 0, 0});
    ASSERT_NE(Model, nullptr);
    // Sized for the shape set below: three channels of 4 x 8 in, one plane of 4 x 8 out.
    std::vector<float> Input(3 * 4 * 8, 0.25f), Mask(4 * 8);
    EXPECT_FALSE(Model->RunSync({{Input.data(), Input.size() * 4}}, {{Mask.data(), Mask.size() * 4}})) << "no shape set yet";
    ASSERT_TRUE(Model->SetInputTensorShapes({{1, 3, 4, 8}}));
    ASSERT_TRUE(Model->RunSync({{Input.data(), Input.size() * 4}}, {{Mask.data(), Mask.size() * 4}}));
    // All three channels hold 0.25, so their mean is 0.25 at every position.
    for (float Value : Mask)
        EXPECT_NEAR(Value, Sigmoid(0.25f), 1e-6);
}

TEST_F(NNERuntimeORTCpu, ACorruptModelFailsWithTheRuntimesMessage)
{
    EXPECT_EQ(Runtime->CreateModelInstance({'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'd', 'e', 'l'}), nullptr);
    EXPECT_TRUE(Log.Contains("ONNX Runtime could not create the model: Failed to load model because protobuf parsing failed"));
}

TEST_F(NNERuntimeORTCpu, TheModuleRegistersTheRuntimeOnlyWhenItsLibraryLoads)
{
    // The settings are shared by the whole process and must be in place before LoadModule, as the
    // path is used while the module starts.
    FNNERuntimeORTSettings::Get().LibraryPath = "/nonexistent/libonnxruntime.so.1";
    FModuleManager::Get().LoadModule("NNERuntimeORT");
    EXPECT_EQ(FNNERuntimeRegistry::Find("NNERuntimeORTCpu"), nullptr);
    // Unloading first lets the second LoadModule start the module afresh with the new path.
    FModuleManager::Get().UnloadModule("NNERuntimeORT");

    FNNERuntimeORTSettings::Get().LibraryPath = QELMARK_ONNXRUNTIME_LIBRARY;
    FModuleManager::Get().LoadModule("NNERuntimeORT");
    const std::shared_ptr<INNERuntime> Registered = FNNERuntimeRegistry::Find("NNERuntimeORTCpu");
    ASSERT_NE(Registered, nullptr);
    EXPECT_EQ(Registered->GetKind(), ENNERuntimeKind::Cpu);
    FModuleManager::Get().UnloadModule("NNERuntimeORT");
    // Registered still holds a reference here, so this shows that unloading removes the registry's
    // entry, not merely that the object has gone.
    EXPECT_EQ(FNNERuntimeRegistry::Find("NNERuntimeORTCpu"), nullptr);
    // Puts the defaults back so that later tests in the same process do not inherit this path.
    FNNERuntimeORTSettings::Get() = FNNERuntimeORTSettings();
}

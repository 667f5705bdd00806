// The stamp write's own bilinear sampler must give the very bytes of the engine's bilinear image
// sample, on the stamp square's inside, its edges and corners, for images down to a single pixel.

#include "Tools/StampEdit/QKStampBilinearSample.h"
#include "ZVImageSampling.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(StampBilinearSample, MatchesTheEngineSampleByteForByte)
{
    std::mt19937 Random(7);
    for (const auto& [Width, Height] : std::vector<std::pair<int32, int32>>{{1, 1}, {2, 3}, {7, 5}, {64, 48}})
    {
        SCOPED_TRACE(testing::Message() << Width << " x " << Height);
        std::vector<uint32> Pixels(size_t(Width) * size_t(Height));
        for (uint32& Pixel : Pixels)
            Pixel = Random();
        std::vector<FVector2f> Points = {{0, 0}, {1, 1}, {0, 1}, {1, 0}, {0.5f, 0.5f}, {1e-7f, 0.9999999f}};
        for (int32 Step = 0; Step <= 64; ++Step)
            Points.push_back({float(Step) / 64.0f, float(64 - Step) / 64.0f}); // pixel centres and edges
        std::uniform_real_distribution<float> Coordinate(0.0f, 1.0f);
        for (int32 Point = 0; Point < 2000; ++Point)
            Points.push_back({Coordinate(Random), Coordinate(Random)});
        const uint8* Bytes = reinterpret_cast<const uint8*>(Pixels.data());
        for (const FVector2f& UV : Points)
        {
            uint32 Want = 0;
            ASSERT_TRUE(SampleImageRGBA8(Pixels.data(), Width, Height, FVector2d(UV.X, UV.Y), Want, false));
            ASSERT_EQ(QK::StampSample::Bilinear(Bytes, Width, Height, UV), Want) << UV.X << ", " << UV.Y;
        }
    }
}

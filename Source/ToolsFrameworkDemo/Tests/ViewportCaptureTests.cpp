// Viewport captures: which rectangle a request gets, what it receives, and when it is served.

#include "ZVGameViewportClient.h"

#include "Application/Viewport.h"
#include "UObject/Package.h"

#include <gtest/gtest.h>

namespace
{
/** An 800 × 600 viewport whose pixel at (x, y) has B = x % 256 and G = y % 256. */
class FPatternViewport : public FViewport
{
public:
    FIntPoint GetSizeXY() const override { return FIntPoint(800, 600); }
    void MakeCurrent() override {}
    void Present() override {}
    // Fills the pixels row by row with Max exclusive, so (790, 595)-(800, 600) yields 10 × 5 = 50
    // of them.
    bool ReadPixels(std::vector<FColor>& OutPixels, const FIntRect& Rect) override
    {
        // Counted before the failure check, so Reads includes failed attempts.
        ++Reads;
        OutPixels.clear();
        if (bFailReads)
        {
            return false;
        }
        for (int32 Y = Rect.Min.Y; Y < Rect.Max.Y; ++Y)
        {
            for (int32 X = Rect.Min.X; X < Rect.Max.X; ++X)
            {
                FColor Pixel;
                Pixel.B = uint8(X % 256);
                Pixel.G = uint8(Y % 256);
                OutPixels.push_back(Pixel);
            }
        }
        return true;
    }
    int32 Reads = 0;
    bool bFailReads = false;
};

// What a callback received. Calls tells a request that was never answered (0) from one answered
// without pixels.
struct FCaptureResult
{
    int32 Calls = 0;
    std::vector<FColor> Pixels;
    FIntRect Rect;
    FIntPoint ViewportSize;
};

class ViewportCaptureTest : public ::testing::Test
{
protected:
    // A new client for each test, so no pending request carries over into the next one.
    void SetUp() override { Client = NewObject<UZVGameViewportClient>(GetTransientPackage()); }
    void TearDown() override { Client->MarkAsGarbage(); }

    // The callback keeps a reference to Result, so Result must outlive the Draw that serves the
    // request.
    void Request(FCaptureResult& Result, const FIntRect& Rect)
    {
        Client->RequestViewportCapture(
            [&Result](std::vector<FColor> Pixels, const FIntRect& Captured, FIntPoint Size) {
                ++Result.Calls;
                Result.Pixels = std::move(Pixels);
                Result.Rect = Captured;
                Result.ViewportSize = Size;
            },
            Rect);
    }

    TObjectPtr<UZVGameViewportClient> Client;
    FPatternViewport Viewport;
};

TEST(ViewportCaptureRect, ClampsToTheViewportOrTakesAllOfIt)
{
    struct FCase
    {
        const char* Label;
        FIntRect Requested;
        FIntRect Expected;
    };
    const FIntPoint Size(800, 600);
    // A request without area in either direction means the whole viewport: "inverted" has a valid
    // height, but its X runs from 300 to 100. "Wholly outside" has area, so it must not fall back
    // to the whole viewport; it collapses to zero size at its own near corner, (900, 700).
    const FCase Cases[] = {
        {"empty", FIntRect(0, 0, 0, 0), FIntRect(0, 0, 800, 600)},
        {"inverted", FIntRect(300, 200, 100, 400), FIntRect(0, 0, 800, 600)},
        {"narrower than a pixel", FIntRect(10, 10, 10, 50), FIntRect(0, 0, 800, 600)},
        {"inside", FIntRect(10, 20, 30, 60), FIntRect(10, 20, 30, 60)},
        {"past the far corner", FIntRect(700, 500, 900, 700), FIntRect(700, 500, 800, 600)},
        {"before the near corner", FIntRect(-10, -20, 50, 60), FIntRect(0, 0, 50, 60)},
        {"wholly outside", FIntRect(900, 700, 1000, 800), FIntRect(900, 700, 900, 700)},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(UZVGameViewportClient::ClampCaptureRect(Case.Requested, Size), Case.Expected) << Case.Label;
    }
    // Without a viewport the whole viewport is the empty rectangle.
    EXPECT_EQ(UZVGameViewportClient::ClampCaptureRect(FIntRect(), FIntPoint(0, 0)), FIntRect(0, 0, 0, 0));
}

TEST_F(ViewportCaptureTest, CallbacksGetTheClampedPixelsInRequestOrder)
{
    FCaptureResult Clamped;
    FCaptureResult Outside;
    // Only the last 10 columns (790 to 799) and 5 rows (595 to 599) of this rectangle lie inside
    // the viewport.
    Request(Clamped, FIntRect(790, 595, 900, 700));
    Request(Outside, FIntRect(900, 700, 1000, 800));
    EXPECT_EQ(Clamped.Calls, 0) << "nothing is served before the next drawn frame";

    Client->Draw(&Viewport, nullptr);
    ASSERT_EQ(Clamped.Calls, 1);
    EXPECT_EQ(Clamped.Rect, FIntRect(790, 595, 800, 600));
    EXPECT_EQ(Clamped.ViewportSize, FIntPoint(800, 600));
    ASSERT_EQ(Clamped.Pixels.size(), 10u * 5u);
    // The first pixel is (790, 595), so B is 790 - 768 = 22; the last is (799, 599), so G is 599 -
    // 512 = 87. Together they show that the pixels begin and end at the clamped corners.
    EXPECT_EQ(Clamped.Pixels.front().B, 790 % 256);
    EXPECT_EQ(Clamped.Pixels.back().G, 599 % 256);
    // A rectangle wholly outside reads nothing but is still answered.
    ASSERT_EQ(Outside.Calls, 1);
    EXPECT_TRUE(Outside.Pixels.empty());
    // Two requests but one read: the empty rectangle never reaches the viewport.
    EXPECT_EQ(Viewport.Reads, 1);

    Client->Draw(&Viewport, nullptr);
    EXPECT_EQ(Clamped.Calls, 1) << "a request is served once";
}

TEST_F(ViewportCaptureTest, FailedReadsAndMissingViewportStillCallBack)
{
    FCaptureResult Failed;
    Viewport.bFailReads = true;
    // The default rectangle is empty and so asks for the whole viewport; the callback still gets
    // that resolved rectangle although the read fails.
    Request(Failed, FIntRect());
    Client->Draw(&Viewport, nullptr);
    ASSERT_EQ(Failed.Calls, 1);
    EXPECT_TRUE(Failed.Pixels.empty());
    EXPECT_EQ(Failed.Rect, FIntRect(0, 0, 800, 600));

    FCaptureResult Headless;
    Request(Headless, FIntRect(0, 0, 10, 10));
    // A null viewport counts as size (0, 0), and the request is answered rather than kept for a
    // later frame.
    Client->Draw(nullptr, nullptr);
    ASSERT_EQ(Headless.Calls, 1);
    EXPECT_TRUE(Headless.Pixels.empty());
    EXPECT_EQ(Headless.ViewportSize, FIntPoint(0, 0));
}

TEST_F(ViewportCaptureTest, ACaptureAskedForInsideACallbackIsServedNextFrame)
{
    // Declared ahead of both draws because the inner callback writes to it during the second one.
    FCaptureResult Inner;
    int32 OuterCalls = 0;
    Client->RequestViewportCapture(
        [&](std::vector<FColor>, const FIntRect&, FIntPoint) {
            ++OuterCalls;
            // This adds a request while Draw is still serving callbacks. If it were served in the
            // same pass, a callback that always asks again would keep Draw from returning.
            Request(Inner, FIntRect(0, 0, 4, 4));
        },
        FIntRect());
    Client->Draw(&Viewport, nullptr);
    EXPECT_EQ(OuterCalls, 1);
    EXPECT_EQ(Inner.Calls, 0);
    // The outer request has left the queue, so the one pending is the inner request.
    EXPECT_EQ(Client->GetNumPendingCaptures(), 1);

    Client->Draw(&Viewport, nullptr);
    EXPECT_EQ(Inner.Calls, 1);
    // 4 × 4 pixels.
    EXPECT_EQ(Inner.Pixels.size(), 16u);
}
} // namespace

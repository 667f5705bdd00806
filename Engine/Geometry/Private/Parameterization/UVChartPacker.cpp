// The raster chart packer. Every chart becomes its covered raster cells (as runs per row), grown by
// half the gutter on every side, so two placed charts are always a full gutter apart and a chart may
// sit in another's concave bays. Charts go in largest first, each at the lowest free position of the two quarter
// turns that keeps the pile lowest; a blocked span tells how far the next try must move right, so a
// search skips whole occupied runs. Several grid widths are packed in parallel and the squarest fill wins.
#include "Parameterization/UVChartPacker.h"

#include "Async/ParallelFor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>

namespace UE::Geometry
{
namespace
{
double Orient(const FVector2d& A, const FVector2d& B, const FVector2d& C)
{
    return (C.X - A.X) * (B.Y - A.Y) - (C.Y - A.Y) * (B.X - A.X);
}

double ChartArea(const FUVChart& Chart)
{
    double Area = 0;
    for (const FIndex3i& T : Chart.Triangles) Area += std::abs(Orient(Chart.UVs[size_t(T.A)], Chart.UVs[size_t(T.B)], Chart.UVs[size_t(T.C)])) * 0.5;
    return Area;
}

FVector2d Turn(const FVector2d& P, int32_t Quarter) { return Quarter == 0 ? P : FVector2d(-P.Y, P.X); }

// A chart on the raster: per row its runs of covered cells (first and last cell of each run).
struct FRaster
{
    int32_t Width = 0, Height = 0;
    std::vector<int32_t> RowStart; // Height + 1 entries into Runs
    std::vector<std::pair<int32_t, int32_t>> Runs;
    std::vector<int32_t> RowCells; // covered cells per row
    FVector2d Min; // turned-chart coordinate at raster cell 0 (before the margin)
};

// Conservative cover of one triangle: for every row strip, the cells the triangle's x range there touches.
void RasteriseTriangle(std::vector<uint8_t>& Cells, int32_t Width, int32_t Height, const FVector2d P[3])
{
    const double MinY = std::min({P[0].Y, P[1].Y, P[2].Y}), MaxY = std::max({P[0].Y, P[1].Y, P[2].Y});
    for (int32_t Row = std::max(0, int32_t(std::floor(MinY))); Row <= std::min(Height - 1, int32_t(std::floor(MaxY))); ++Row)
    {
        const double Y0 = std::max(double(Row), MinY), Y1 = std::min(double(Row + 1), MaxY);
        double X0 = HUGE_VAL, X1 = -HUGE_VAL;
        for (int32_t E = 0; E < 3; ++E)
        {
            const FVector2d& A = P[E];
            const FVector2d& B = P[(E + 1) % 3];
            const double EY0 = std::min(A.Y, B.Y), EY1 = std::max(A.Y, B.Y);
            const double Lo = std::max(EY0, Y0), Hi = std::min(EY1, Y1);
            if (Lo > Hi) continue;
            if (EY1 <= EY0)
            {
                X0 = std::min({X0, A.X, B.X});
                X1 = std::max({X1, A.X, B.X});
                continue;
            }
            for (const double Y : {Lo, Hi})
            {
                const double X = A.X + (B.X - A.X) * std::clamp((Y - A.Y) / (B.Y - A.Y), 0.0, 1.0);
                X0 = std::min(X0, X);
                X1 = std::max(X1, X);
            }
        }
        if (X0 > X1) continue;
        const int32_t First = std::max(0, int32_t(std::floor(X0))), Last = std::min(Width - 1, int32_t(std::floor(X1)));
        std::fill(Cells.begin() + size_t(Row) * size_t(Width) + size_t(First), Cells.begin() + size_t(Row) * size_t(Width) + size_t(Last) + 1, 1);
    }
}

FRaster RasteriseChart(const FUVChart& Chart, double CellSize, int32_t Quarter, int32_t Margin)
{
    FRaster R;
    R.Min = FVector2d(HUGE_VAL, HUGE_VAL);
    FVector2d Max(-HUGE_VAL, -HUGE_VAL);
    for (const FVector2d& UV : Chart.UVs)
    {
        const FVector2d P = Turn(UV, Quarter);
        R.Min = FVector2d(std::min(R.Min.X, P.X), std::min(R.Min.Y, P.Y));
        Max = FVector2d(std::max(Max.X, P.X), std::max(Max.Y, P.Y));
    }
    // The core raster sits inside a border of Margin cells, then is grown by the margin both ways.
    R.Width = int32_t(std::floor((Max.X - R.Min.X) / CellSize)) + 1 + 2 * Margin;
    R.Height = int32_t(std::floor((Max.Y - R.Min.Y) / CellSize)) + 1 + 2 * Margin;
    std::vector<uint8_t> Cells(size_t(R.Width) * size_t(R.Height), 0);
    for (const FIndex3i& T : Chart.Triangles)
    {
        FVector2d P[3];
        for (int32_t C = 0; C < 3; ++C) P[C] = (Turn(Chart.UVs[size_t(T[C])], Quarter) - R.Min) * (1.0 / CellSize) + FVector2d(Margin, Margin);
        RasteriseTriangle(Cells, R.Width, R.Height, P);
    }
    if (Margin > 0)
    {
        std::vector<uint8_t> Grown(Cells.size(), 0);
        for (int32_t Y = 0; Y < R.Height; ++Y)
            for (int32_t X = 0; X < R.Width; ++X)
                if (Cells[size_t(Y) * size_t(R.Width) + size_t(X)])
                    for (int32_t D = std::max(0, X - Margin); D <= std::min(R.Width - 1, X + Margin); ++D) Grown[size_t(Y) * size_t(R.Width) + size_t(D)] = 1;
        std::fill(Cells.begin(), Cells.end(), 0);
        for (int32_t Y = 0; Y < R.Height; ++Y)
            for (int32_t X = 0; X < R.Width; ++X)
                if (Grown[size_t(Y) * size_t(R.Width) + size_t(X)])
                    for (int32_t D = std::max(0, Y - Margin); D <= std::min(R.Height - 1, Y + Margin); ++D) Cells[size_t(D) * size_t(R.Width) + size_t(X)] = 1;
    }
    R.RowStart.assign(size_t(R.Height) + 1, 0);
    R.RowCells.assign(size_t(R.Height), 0);
    for (int32_t Y = 0; Y < R.Height; ++Y)
    {
        R.RowStart[size_t(Y)] = int32_t(R.Runs.size());
        const uint8_t* Row = &Cells[size_t(Y) * size_t(R.Width)];
        for (int32_t X = 0; X < R.Width;)
        {
            if (!Row[X]) { ++X; continue; }
            int32_t End = X;
            while (End + 1 < R.Width && Row[End + 1]) ++End;
            R.Runs.emplace_back(X, End);
            R.RowCells[size_t(Y)] += End - X + 1;
            X = End + 1;
        }
    }
    R.RowStart[size_t(R.Height)] = int32_t(R.Runs.size());
    return R;
}

class FAtlas
{
public:
    explicit FAtlas(int32_t InWidth) : Width(InWidth), Words((InWidth + 63) / 64) {}

    // Highest occupied cell in [X0, X1] of a row, or -1.
    int32_t HighestOccupied(int32_t Row, int32_t X0, int32_t X1) const
    {
        if (size_t(Row) >= Rows.size()) return -1;
        const uint64_t* Bits = &Rows[size_t(Row)][0];
        for (int32_t W = X1 >> 6; W >= (X0 >> 6); --W)
        {
            uint64_t Word = Bits[W];
            if (W == (X1 >> 6) && (X1 & 63) != 63) Word &= (uint64_t(1) << ((X1 & 63) + 1)) - 1;
            if (W == (X0 >> 6)) Word &= ~((uint64_t(1) << (X0 & 63)) - 1);
            if (Word) return W * 64 + 63 - std::countl_zero(Word);
        }
        return -1;
    }

    // Lowest then leftmost position where the raster fits.
    void FindPlace(const FRaster& R, int32_t& OutX, int32_t& OutY) const
    {
        int32_t BlockingRow = 0;
        for (int32_t Y = 0;; ++Y)
        {
            if (size_t(Y) >= Rows.size()) { OutX = 0; OutY = Y; return; }
            // Rows without enough free cells for the chart's rows rule this height out at once.
            bool bRoom = true;
            for (int32_t Row = 0; Row < R.Height && bRoom && size_t(Y + Row) < Rows.size(); ++Row)
                bRoom = FreeCells[size_t(Y + Row)] >= R.RowCells[size_t(Row)];
            if (!bRoom) continue;
            int32_t X = 0;
            while (X + R.Width <= Width)
            {
                // The row that blocked the last try is likely to block the next one: test it first.
                bool bFits = true;
                for (int32_t Step = 0; Step < R.Height && bFits; ++Step)
                {
                    const int32_t Row = (BlockingRow + Step) % R.Height;
                    for (int32_t K = R.RowStart[size_t(Row)]; K < R.RowStart[size_t(Row) + 1]; ++K)
                    {
                        const auto [First, Last] = R.Runs[size_t(K)];
                        const int32_t Hit = HighestOccupied(Y + Row, X + First, X + Last);
                        if (Hit >= 0)
                        {
                            X = Hit - First + 1;
                            BlockingRow = Row;
                            bFits = false;
                            break;
                        }
                    }
                }
                if (bFits) { OutX = X; OutY = Y; return; }
            }
        }
    }

    void Place(const FRaster& R, int32_t X, int32_t Y)
    {
        if (Rows.size() < size_t(Y + R.Height))
        {
            Rows.resize(size_t(Y + R.Height), std::vector<uint64_t>(size_t(Words), 0));
            FreeCells.resize(size_t(Y + R.Height), Width);
        }
        for (int32_t Row = 0; Row < R.Height; ++Row) FreeCells[size_t(Y + Row)] -= R.RowCells[size_t(Row)];
        for (int32_t Row = 0; Row < R.Height; ++Row)
            for (int32_t K = R.RowStart[size_t(Row)]; K < R.RowStart[size_t(Row) + 1]; ++K)
                for (int32_t C = R.Runs[size_t(K)].first; C <= R.Runs[size_t(K)].second; ++C)
                    Rows[size_t(Y + Row)][size_t((X + C) >> 6)] |= uint64_t(1) << ((X + C) & 63);
        UsedWidth = std::max(UsedWidth, X + R.Width);
        UsedHeight = std::max(UsedHeight, Y + R.Height);
    }

    int32_t UsedWidth = 0, UsedHeight = 0;

private:
    int32_t Width, Words;
    std::vector<std::vector<uint64_t>> Rows;
    std::vector<int32_t> FreeCells; // per row
};

struct FPlacement
{
    int32_t Quarter = 0, X = 0, Y = 0;
};

struct FLayout
{
    std::vector<FPlacement> Placements;
    int32_t Side = INT_MAX;
};

FLayout PackAtWidth(const std::vector<std::array<FRaster, 2>>& Rasters, const std::vector<int32_t>& Order, int32_t Width)
{
    FLayout Layout;
    Layout.Placements.resize(Rasters.size());
    FAtlas Atlas(Width);
    for (int32_t C : Order)
    {
        FPlacement Best;
        int32_t BestTop = INT_MAX;
        for (int32_t Quarter = 0; Quarter < 2; ++Quarter)
        {
            const FRaster& R = Rasters[size_t(C)][Quarter];
            if (R.Width > Width) continue;
            int32_t X, Y;
            Atlas.FindPlace(R, X, Y);
            if (Y + R.Height < BestTop || (Y + R.Height == BestTop && X < Best.X)) BestTop = Y + R.Height, Best = {Quarter, X, Y};
        }
        if (BestTop == INT_MAX) return FLayout();
        Atlas.Place(Rasters[size_t(C)][Best.Quarter], Best.X, Best.Y);
        Layout.Placements[size_t(C)] = Best;
    }
    Layout.Side = std::max(Atlas.UsedWidth, Atlas.UsedHeight);
    return Layout;
}
} // namespace

double PackUVCharts(std::vector<FUVChart>& Charts, const FUVChartPackOptions& Options)
{
    std::vector<double> Areas(Charts.size());
    double TotalArea = 0;
    for (size_t C = 0; C < Charts.size(); ++C) TotalArea += (Areas[C] = ChartArea(Charts[C]));
    if (!(TotalArea > 0)) return 0;

    const int32_t CellsPerTexel = std::max(1, Options.CellsPerTexel);
    const int32_t TargetSide = std::max(16, Options.TextureResolution * CellsPerTexel);
    const int32_t Margin = std::max(0, int32_t(std::ceil(std::max(0.0, Options.GutterTexels) * CellsPerTexel * 0.5)));
    // Cells sized so the charts fill about two thirds of the target square; refined once below when the
    // layout comes out larger than the square, so the gutter still holds at the final scale.
    double CellSize = std::sqrt(TotalArea / (0.66 * double(TargetSide) * double(TargetSide)));
    std::vector<std::array<FRaster, 2>> Rasters(Charts.size());
    std::vector<int32_t> Order(Charts.size());
    FLayout Best;
    for (int32_t Attempt = 0; Attempt < 3; ++Attempt)
    {
        ParallelFor(int32_t(Charts.size()), [&](int32_t C) {
            for (int32_t Quarter = 0; Quarter < 2; ++Quarter) Rasters[size_t(C)][Quarter] = RasteriseChart(Charts[size_t(C)], CellSize, Quarter, Margin);
        });
        for (size_t C = 0; C < Charts.size(); ++C) Order[C] = int32_t(C);
        std::sort(Order.begin(), Order.end(), [&](int32_t A, int32_t B) {
            const FRaster &RA = Rasters[size_t(A)][0], &RB = Rasters[size_t(B)][0];
            const int64_t KA = int64_t(std::min(RA.Width, RA.Height)) * std::max(RA.Width, RA.Height);
            const int64_t KB = int64_t(std::min(RB.Width, RB.Height)) * std::max(RB.Width, RB.Height);
            return KA != KB ? KA > KB : A < B;
        });
        int32_t Widest = 0;
        for (const auto& R : Rasters) Widest = std::max(Widest, std::min(R[0].Width, R[1].Width));
        constexpr int32_t NumWidths = 9;
        std::vector<FLayout> Layouts(NumWidths);
        ParallelFor(NumWidths, [&](int32_t I) {
            const int32_t Width = std::max(Widest, int32_t(TargetSide * (0.80 + 0.05 * I)));
            Layouts[size_t(I)] = PackAtWidth(Rasters, Order, Width);
        }, EParallelForFlags::Unbalanced);
        Best = FLayout();
        for (FLayout& L : Layouts)
            if (L.Side < Best.Side) Best = std::move(L);
        if (Best.Side <= TargetSide || Attempt == 2) break;
        CellSize *= double(Best.Side) / double(TargetSide) * 1.01;
    }
    if (Best.Side == INT_MAX) return 0;

    const double Scale = 1.0 / (double(Best.Side) * CellSize);
    double Efficiency = 0;
    for (size_t C = 0; C < Charts.size(); ++C)
    {
        const FPlacement& P = Best.Placements[C];
        const FRaster& R = Rasters[C][P.Quarter];
        const FVector2d Offset((P.X + Margin) * CellSize, (P.Y + Margin) * CellSize); // the core starts Margin cells in
        for (FVector2d& UV : Charts[C].UVs) UV = (Turn(UV, P.Quarter) - R.Min + Offset) * Scale;
        Efficiency += Areas[C] * Scale * Scale;
    }
    return Efficiency;
}

void AlignUVChartToMinimalBox(FUVChart& Chart)
{
    if (Chart.UVs.size() < 3) return;
    // Convex hull (monotone chain), then every hull edge direction as a candidate box side.
    std::vector<FVector2d> Points = Chart.UVs;
    std::sort(Points.begin(), Points.end(), [](const FVector2d& A, const FVector2d& B) { return A.X < B.X || (A.X == B.X && A.Y < B.Y); });
    std::vector<FVector2d> Hull(2 * Points.size());
    size_t K = 0;
    const auto Cross = [](const FVector2d& O, const FVector2d& A, const FVector2d& B) { return (A.X - O.X) * (B.Y - O.Y) - (A.Y - O.Y) * (B.X - O.X); };
    for (size_t I = 0; I < Points.size(); ++I)
    {
        while (K >= 2 && Cross(Hull[K - 2], Hull[K - 1], Points[I]) <= 0) --K;
        Hull[K++] = Points[I];
    }
    for (size_t I = Points.size() - 1, T = K + 1; I > 0; --I)
    {
        while (K >= T && Cross(Hull[K - 2], Hull[K - 1], Points[I - 1]) <= 0) --K;
        Hull[K++] = Points[I - 1];
    }
    Hull.resize(K > 1 ? K - 1 : K);
    double BestArea = HUGE_VAL, BestCos = 1, BestSin = 0, BestW = 0, BestH = 0;
    for (size_t I = 0; I < Hull.size(); ++I)
    {
        const FVector2d D = Hull[(I + 1) % Hull.size()] - Hull[I];
        const double Len = D.Size();
        if (Len <= 0) continue;
        const double Cos = D.X / Len, Sin = D.Y / Len;
        double MinX = HUGE_VAL, MaxX = -HUGE_VAL, MinY = HUGE_VAL, MaxY = -HUGE_VAL;
        for (const FVector2d& P : Hull)
        {
            const double X = P.X * Cos + P.Y * Sin, Y = -P.X * Sin + P.Y * Cos;
            MinX = std::min(MinX, X), MaxX = std::max(MaxX, X), MinY = std::min(MinY, Y), MaxY = std::max(MaxY, Y);
        }
        const double Area = (MaxX - MinX) * (MaxY - MinY);
        if (Area < BestArea) BestArea = Area, BestCos = Cos, BestSin = Sin, BestW = MaxX - MinX, BestH = MaxY - MinY;
    }
    if (BestArea == HUGE_VAL) return;
    for (FVector2d& P : Chart.UVs)
    {
        const FVector2d R(P.X * BestCos + P.Y * BestSin, -P.X * BestSin + P.Y * BestCos);
        P = BestH > BestW ? FVector2d(-R.Y, R.X) : R;
    }
}
} // namespace UE::Geometry

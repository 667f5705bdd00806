// FFastWindingTree: building the per-node expansions bottom-up over the AABB tree's wide nodes, and
// the query that mixes them with exact triangle solid angles near the point.
#include "Spatial/FastWindingTree.h"

#include "Async/ParallelFor.h"

#include <tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace UE::Geometry
{
namespace
{
// Subtrees this near the root are built on other threads.
constexpr int32_t ParallelBuildDepth = 5;
constexpr double InvFourPi = 0.25 * std::numbers::inv_pi;
// The packed index of the symmetric pair (B, C) in the third-order term.
constexpr int32_t PairIndex[3][3] = {{0, 1, 2}, {1, 3, 4}, {2, 4, 5}};
} // namespace

// What a slot's expansion needs from its children: totals plus a bounding sphere.
struct FFastWindingTree::FAggregate
{
    double Area = 0;
    FVector3d Center = FVector3d::Zero();
    double Radius = 0;
    FVector3d Order1 = FVector3d::Zero();
    double Order2[3][3] = {};
    double Order3[3][6] = {};
    bool bEmpty = true;
};

namespace
{

// Merges child aggregates into one about their common area-weighted centre. The moments move to the
// new centre by the binomial expansion of (x - child centre) + (child centre - new centre), so nothing is summed in
// absolute coordinates and far-from-origin meshes keep their precision.
template <typename AggregateT> AggregateT CombineAggregates(const AggregateT* Parts, int32_t Count)
{
    AggregateT Out;
    int32_t NonEmpty = 0;
    FVector3d WeightedCenter = FVector3d::Zero(), PlainCenter = FVector3d::Zero();
    for (int32_t K = 0; K < Count; ++K)
    {
        if (Parts[K].bEmpty) continue;
        ++NonEmpty;
        Out.Area += Parts[K].Area;
        WeightedCenter += Parts[K].Center * Parts[K].Area;
        PlainCenter += Parts[K].Center;
        Out.Order1 += Parts[K].Order1;
    }
    if (NonEmpty == 0) return Out;
    Out.bEmpty = false;
    Out.Center = Out.Area > 0 ? WeightedCenter / Out.Area : PlainCenter / double(NonEmpty);
    for (int32_t K = 0; K < Count; ++K)
    {
        const AggregateT& Part = Parts[K];
        if (Part.bEmpty) continue;
        // With x - new centre = (x - child centre) + Shift, the moments expand binomially.
        const FVector3d Shift = Part.Center - Out.Center;
        for (int A = 0; A < 3; ++A)
        {
            for (int B = 0; B < 3; ++B) Out.Order2[A][B] += Part.Order2[A][B] + Part.Order1[A] * Shift[B];
            for (int B = 0; B < 3; ++B)
                for (int C = B; C < 3; ++C)
                    Out.Order3[A][PairIndex[B][C]] += Part.Order3[A][PairIndex[B][C]] + Part.Order2[A][B] * Shift[C] + Part.Order2[A][C] * Shift[B] +
                                                     Part.Order1[A] * Shift[B] * Shift[C];
        }
        Out.Radius = std::max(Out.Radius, Shift.Length() + Part.Radius);
    }
    return Out;
}
} // namespace

FFastWindingTree::FFastWindingTree(const FDynamicMeshAABBTree3* InTree, bool bAutoBuild) { SetTree(InTree, bAutoBuild); }

void FFastWindingTree::SetTree(const FDynamicMeshAABBTree3* InTree, bool bAutoBuild)
{
    Tree = InTree;
    bBuilt = false;
    Expansions.clear();
    if (Tree && bAutoBuild) Build();
}

bool FFastWindingTree::IsValid() const { return bBuilt && Tree && Tree->IsValid() && Tree->BuildSerial == TreeBuildSerial; }

void FFastWindingTree::Build()
{
    bBuilt = false;
    Expansions.clear();
    if (!Tree || !Tree->IsValid()) return;
    TreeBuildSerial = Tree->BuildSerial;
    Expansions.resize(Tree->Nodes.size() * 4);
    if (!Tree->Nodes.empty()) BuildNode(0, 0);
    bBuilt = true;
}

FFastWindingTree::FAggregate FFastWindingTree::BuildLeafSlot(int32_t FirstTriangle, int32_t Count) const
{
    FAggregate Parts[16];
    FAggregate Out;
    // Leaves hold few triangles; a run longer than the local array is folded in chunks.
    for (int32_t Begin = 0; Begin < Count; Begin += 16)
    {
        const int32_t Num = std::min<int32_t>(16, Count - Begin);
        for (int32_t I = 0; I < Num; ++I)
        {
            const auto& C = Tree->Corners[size_t(FirstTriangle + Begin + I)];
            FAggregate& Part = Parts[I];
            Part = FAggregate();
            Part.bEmpty = false;
            // The mesh's outward normal of triangle (A, B, C) is along (C - A) x (B - A).
            const FVector3d AreaNormal = (C.Edge2 ^ C.Edge1) * 0.5;
            Part.Area = AreaNormal.Length();
            Part.Order1 = AreaNormal;
            Part.Center = C.V0 + (C.Edge1 + C.Edge2) / 3.0;
            const FVector3d Corner[3] = {C.V0, C.V0 + C.Edge1, C.V0 + C.Edge2};
            for (const FVector3d& P : Corner) Part.Radius = std::max(Part.Radius, (P - Part.Center).Length());
            // A triangle's second moment about its centroid is Area / 12 times the sum of d d^T over
            // the corners' offsets d from the centroid; its first moment there is zero.
            double Spread[6] = {};
            for (const FVector3d& P : Corner)
            {
                const FVector3d D = P - Part.Center;
                const double Pairs[6] = {D.X * D.X, D.X * D.Y, D.X * D.Z, D.Y * D.Y, D.Y * D.Z, D.Z * D.Z};
                for (int Q = 0; Q < 6; ++Q) Spread[Q] += Pairs[Q] / 12.0;
            }
            for (int A = 0; A < 3; ++A)
                for (int Q = 0; Q < 6; ++Q) Part.Order3[A][Q] = AreaNormal[A] * Spread[Q];
        }
        FAggregate Chunk = CombineAggregates(Parts, Num);
        if (Begin == 0)
        {
            Out = Chunk;
            continue;
        }
        const FAggregate Pair[2] = {Out, Chunk};
        Out = CombineAggregates(Pair, 2);
    }
    return Out;
}

FFastWindingTree::FAggregate FFastWindingTree::BuildNode(int32_t NodeIndex, int32_t Depth)
{
    const auto& Node = Tree->Nodes[size_t(NodeIndex)];
    FAggregate Slots[4];
    tbb::task_group Tasks;
    const bool bParallel = Depth < ParallelBuildDepth;
    for (int32_t K = 0; K < 4; ++K)
    {
        if (Node.Child[K] < 0) continue;
        if (Node.Count[K] > 0)
        {
            Slots[K] = BuildLeafSlot(Node.Child[K], Node.Count[K]);
        }
        else if (bParallel)
        {
            Tasks.run([this, &Slots, K, Child = Node.Child[K], Depth] { Slots[K] = BuildNode(Child, Depth + 1); });
        }
        else
        {
            Slots[K] = BuildNode(Node.Child[K], Depth + 1);
        }
    }
    Tasks.wait();
    for (int32_t K = 0; K < 4; ++K)
    {
        FSlotExpansion& E = Expansions[size_t(NodeIndex) * 4 + size_t(K)];
        E.Center = Slots[K].Center;
        E.Radius = Slots[K].bEmpty ? -1.0 : Slots[K].Radius;
        E.Order1 = Slots[K].Order1;
        for (int A = 0; A < 3; ++A)
        {
            for (int B = 0; B < 3; ++B) E.Order2[A][B] = Slots[K].Order2[A][B];
            for (int P = 0; P < 6; ++P) E.Order3[A][P] = float(Slots[K].Order3[A][P]);
        }
    }
    return CombineAggregates(Slots, 4);
}

double FFastWindingTree::TriangleWindingNumber(const FVector3d& P, const FVector3d& A, const FVector3d& B, const FVector3d& C)
{
    // Signed solid angle of the triangle seen from P (the closed form of Van Oosterom and Strackee),
    // negated because the mesh's outward side is the clockwise one.
    const FVector3d Va = A - P, Vb = B - P, Vc = C - P;
    const double La = Va.Length(), Lb = Vb.Length(), Lc = Vc.Length();
    const double Det = Va | (Vb ^ Vc);
    // On the triangle's plane the two one-sided limits cancel: the point is given their average.
    if (Det == 0.0) return 0.0;
    const double Denominator = La * Lb * Lc + (Va | Vb) * Lc + (Vb | Vc) * La + (Vc | Va) * Lb;
    return -std::atan2(Det, Denominator) * (0.5 * std::numbers::inv_pi);
}

double FFastWindingTree::EvaluateExpansion(const FSlotExpansion& E, const FVector3d& P) const
{
    // Far field of the sum over triangles of the integral of n . (x - P) / |x - P|^3, Taylor-expanded
    // in x about the centre to second order: the kernel, its Jacobian against Order2 and its second
    // derivatives against Order3 (with r = Centre - P):
    //   d_b f_a = delta_ab / r^3 - 3 r_a r_b / r^5
    //   d_b d_c f_a = -3 (delta_ab r_c + delta_ac r_b + delta_bc r_a) / r^5 + 15 r_a r_b r_c / r^7
    const FVector3d R = E.Center - P;
    const double R2 = R.SquaredLength();
    const double InvR = 1.0 / std::sqrt(R2);
    const double InvR2 = InvR * InvR;
    const double InvR3 = InvR2 * InvR;
    const double InvR5 = InvR3 * InvR2;
    const double InvR7 = InvR5 * InvR2;
    const double Dipole = (E.Order1 | R) * InvR3;
    double Trace = 0, Quadratic = 0;
    double TraceAB = 0, TraceBC = 0, Cubic = 0; // sum T_aac r_c, sum T_abb r_a, sum T_abc r_a r_b r_c
    // The packed pairs (b, c) against r_b r_c, off-diagonal pairs counted twice.
    const double RR[6] = {R.X * R.X, 2.0 * R.X * R.Y, 2.0 * R.X * R.Z, R.Y * R.Y, 2.0 * R.Y * R.Z, R.Z * R.Z};
    for (int A = 0; A < 3; ++A)
    {
        const float* T = E.Order3[A];
        Trace += E.Order2[A][A];
        Quadratic += R[A] * (E.Order2[A][0] * R.X + E.Order2[A][1] * R.Y + E.Order2[A][2] * R.Z);
        TraceAB += double(T[PairIndex[A][0]]) * R.X + double(T[PairIndex[A][1]]) * R.Y + double(T[PairIndex[A][2]]) * R.Z;
        TraceBC += double(T[0] + T[3] + T[5]) * R[A];
        double Pairs = 0;
        for (int Q = 0; Q < 6; ++Q) Pairs += double(T[Q]) * RR[Q];
        Cubic += Pairs * R[A];
    }
    const double Second = Trace * InvR3 - 3.0 * Quadratic * InvR5;
    const double Third = 0.5 * (-3.0 * (2.0 * TraceAB + TraceBC) * InvR5 + 15.0 * Cubic * InvR7);
    return (Dipole + Second + Third) * InvFourPi;
}

double FFastWindingTree::LeafWindingSum(int32_t FirstTriangle, int32_t Count, const FVector3d& P) const
{
    double Sum = 0;
    for (int32_t I = FirstTriangle; I < FirstTriangle + Count; ++I)
    {
        const auto& C = Tree->Corners[size_t(I)];
        Sum += TriangleWindingNumber(P, C.V0, C.V0 + C.Edge1, C.V0 + C.Edge2);
    }
    return Sum;
}

double FFastWindingTree::FastWindingNumber(const FVector3d& P) const
{
    if (!bBuilt || !Tree || Expansions.empty() || Tree->BuildSerial != TreeBuildSerial) return 0.0;
    if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z)) return std::numeric_limits<double>::quiet_NaN();
    const double Ratio2 = FarFieldRatio * FarFieldRatio;
    double Sum = 0;
    // An explicit stack: each visited node pushes at most four children, and the tree is shallow.
    int32_t Stack[512];
    std::vector<int32_t> Overflow;
    int32_t Top = 0;
    Stack[Top++] = 0;
    while (Top > 0 || !Overflow.empty())
    {
        int32_t NodeIndex;
        if (!Overflow.empty())
        {
            NodeIndex = Overflow.back();
            Overflow.pop_back();
        }
        else
        {
            NodeIndex = Stack[--Top];
        }
        const auto& Node = Tree->Nodes[size_t(NodeIndex)];
        for (int32_t K = 0; K < 4; ++K)
        {
            const FSlotExpansion& E = Expansions[size_t(NodeIndex) * 4 + size_t(K)];
            if (E.Radius < 0) continue;
            if ((P - E.Center).SquaredLength() > Ratio2 * E.Radius * E.Radius)
            {
                Sum += EvaluateExpansion(E, P);
            }
            else if (Node.Count[K] > 0)
            {
                Sum += LeafWindingSum(Node.Child[K], Node.Count[K], P);
            }
            else if (Top < 512)
            {
                Stack[Top++] = Node.Child[K];
            }
            else
            {
                Overflow.push_back(Node.Child[K]);
            }
        }
    }
    return Sum;
}

void FFastWindingTree::FastWindingNumbers(const std::vector<FVector3d>& Points, std::vector<double>& WindingOut) const
{
    WindingOut.resize(Points.size());
    ParallelFor("FastWindingNumbers", int32_t(Points.size()), 64, [&](int32_t I) { WindingOut[size_t(I)] = FastWindingNumber(Points[size_t(I)]); });
}
} // namespace UE::Geometry

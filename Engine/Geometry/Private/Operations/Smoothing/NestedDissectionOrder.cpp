// Geometric nested dissection (see NestedDissectionOrder.h).
#include "NestedDissectionOrder.h"

#include <algorithm>

namespace UE::Geometry
{
namespace
{
// Small parts are eliminated as they come: below this their fill no longer pays for more splitting.
constexpr size_t LeafSize = 48;

// Splits the rows recursively, appending to the caller's Order and Nodes. Low rows go first, then
// high rows, then the separator, so every part covers one contiguous range of Order.
class FDissection
{
public:
    FDissection(const FSparseSymmetricMatrix& InMatrix, const std::vector<FVector3d>& InPoints, std::vector<int32_t>& InOrder,
                std::vector<FDissectionNode>& InNodes)
        : Matrix(InMatrix), Points(InPoints), Order(InOrder), Nodes(InNodes), Label(size_t(InMatrix.Size), 0)
    {
    }

    // Orders Part and returns the index of its node.
    int32_t Split(std::vector<int32_t> Part)
    {
        // The node is added before its children, which puts the whole at index 0. It is addressed
        // by index because the recursive calls grow Nodes and can move its elements.
        const int32_t Node = int32_t(Nodes.size());
        Nodes.push_back(FDissectionNode());
        Nodes[size_t(Node)].Begin = int32_t(Order.size());
        if (Part.size() <= LeafSize)
        {
            Order.insert(Order.end(), Part.begin(), Part.end());
            Nodes[size_t(Node)].SeparatorBegin = Nodes[size_t(Node)].End = int32_t(Order.size());
            return Node;
        }
        const int32_t Axis = LongestAxis(Part);
        // Splitting by count, not by coordinate, halves the part even when all points coincide, so
        // the recursion ends.
        const auto Middle = Part.begin() + std::ptrdiff_t(Part.size() / 2);
        std::nth_element(Part.begin(), Middle, Part.end(), [&](int32_t A, int32_t B) { return Points[size_t(A)][Axis] < Points[size_t(B)][Axis]; });
        // A fresh label for each split means that labels left by earlier splits can't match and
        // need no clearing.
        const int32_t LowLabel = ++NextLabel;
        for (auto It = Part.begin(); It != Middle; ++It) Label[size_t(*It)] = LowLabel;
        std::vector<int32_t> Low(Part.begin(), Middle), High, Separator;
        // Only high rows move to the separator, which leaves no entry between Low and High. For a
        // chain of 100 rows along X, Low is 0 to 49, row 50 touches 49 and becomes the separator,
        // and High is 51 to 99.
        for (auto It = Middle; It != Part.end(); ++It) (TouchesLabel(*It, LowLabel) ? Separator : High).push_back(*It);
        Part = {};
        const int32_t LowNode = Split(std::move(Low));
        const int32_t HighNode = Split(std::move(High));
        // This reference is safe to hold only now that both recursive calls have finished adding
        // nodes.
        FDissectionNode& Out = Nodes[size_t(Node)];
        Out.Children[0] = LowNode;
        Out.Children[1] = HighNode;
        Out.SeparatorBegin = int32_t(Order.size());
        Order.insert(Order.end(), Separator.begin(), Separator.end());
        Out.End = int32_t(Order.size());
        return Node;
    }

private:
    int32_t LongestAxis(const std::vector<int32_t>& Part) const
    {
        // Part is never empty here, since Split returns parts of up to LeafSize rows as leaves
        // first.
        FVector3d Min = Points[size_t(Part[0])], Max = Min;
        for (const int32_t I : Part)
            for (int32_t C = 0; C < 3; ++C)
            {
                Min[C] = std::min(Min[C], Points[size_t(I)][C]);
                Max[C] = std::max(Max[C], Points[size_t(I)][C]);
            }
        const FVector3d Extent = Max - Min;
        return Extent.X >= Extent.Y && Extent.X >= Extent.Z ? 0 : (Extent.Y >= Extent.Z ? 1 : 2);
    }

    bool TouchesLabel(int32_t Row, int32_t WantedLabel) const
    {
        for (int32_t K = Matrix.RowStart[size_t(Row)]; K < Matrix.RowStart[size_t(Row) + 1]; ++K)
            if (Label[size_t(Matrix.Column[size_t(K)])] == WantedLabel) return true;
        return false;
    }

    const FSparseSymmetricMatrix& Matrix;
    const std::vector<FVector3d>& Points;
    std::vector<int32_t>& Order;
    std::vector<FDissectionNode>& Nodes;
    // Zero means not yet labelled; NextLabel is incremented before use, so the first real label is
    // 1.
    std::vector<int32_t> Label;
    int32_t NextLabel = 0;
};
} // namespace

void ComputeNestedDissectionOrder(const FSparseSymmetricMatrix& Matrix, const std::vector<FVector3d>& Points, std::vector<int32_t>& Order,
                                  std::vector<FDissectionNode>* Tree)
{
    // Split reads its ranges from Order's size, so leftover entries would shift every node.
    Order.clear();
    Order.reserve(size_t(Matrix.Size));
    std::vector<FDissectionNode> Nodes;
    if (Matrix.Size > 0)
    {
        std::vector<int32_t> All(size_t(Matrix.Size));
        for (int32_t I = 0; I < Matrix.Size; ++I) All[size_t(I)] = I;
        FDissection(Matrix, Points, Order, Nodes).Split(std::move(All));
    }
    if (Tree) *Tree = std::move(Nodes);
}
} // namespace UE::Geometry

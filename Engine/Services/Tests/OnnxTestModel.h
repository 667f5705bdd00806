#pragma once

// A small ONNX model written byte by byte for tests of the runtime: the mean of the input's
// channels (axis 1, kept) passed through a sigmoid, so an input of shape 1 x C x H x W gives one
// plane of 1 x 1 x H x W. Dimensions given as 0 are written as free ones.

#include <cstdint>
#include <string>
#include <vector>

namespace OnnxTestModel
{
inline void Varint(std::string& Out, uint64_t Value)
{
    do
    {
        const uint8_t Byte = uint8_t(Value & 0x7f);
        Value >>= 7;
        Out.push_back(char(Byte | (Value ? 0x80 : 0)));
    } while (Value);
}

inline void VarintField(std::string& Out, uint32_t Field, uint64_t Value)
{
    Varint(Out, uint64_t(Field) << 3);
    Varint(Out, Value);
}

inline void BytesField(std::string& Out, uint32_t Field, const std::string& Bytes)
{
    Varint(Out, (uint64_t(Field) << 3) | 2);
    Varint(Out, Bytes.size());
    Out += Bytes;
}

/** ValueInfoProto of a float tensor. */
inline std::string FloatTensor(const std::string& Name, const std::vector<int64_t>& Dimensions)
{
    std::string Shape;
    for (int64_t Dimension : Dimensions)
    {
        std::string Dim;
        if (Dimension > 0)
            VarintField(Dim, 1, uint64_t(Dimension));
        else
            BytesField(Dim, 2, "free");
        BytesField(Shape, 1, Dim);
    }
    std::string Tensor;
    VarintField(Tensor, 1, 1); // float
    BytesField(Tensor, 2, Shape);
    std::string Type;
    BytesField(Type, 1, Tensor);
    std::string Info;
    BytesField(Info, 1, Name);
    BytesField(Info, 2, Type);
    return Info;
}

inline std::string Node(const std::string& OpType, const std::string& Input, const std::string& Output, const std::string& Attribute = {})
{
    std::string Node;
    BytesField(Node, 1, Input);
    BytesField(Node, 2, Output);
    BytesField(Node, 3, OpType + "_node");
    BytesField(Node, 4, OpType);
    if (!Attribute.empty())
        BytesField(Node, 5, Attribute);
    return Node;
}

/** The model's bytes, with input "input" of InputShape and output "mask" of OutputShape. */
inline std::vector<uint8_t> ChannelMeanSigmoid(const std::vector<int64_t>& InputShape, const std::vector<int64_t>& OutputShape)
{
    std::string Axes; // AttributeProto: name, ints [1], type INTS
    BytesField(Axes, 1, "axes");
    VarintField(Axes, 8, 1);
    VarintField(Axes, 20, 7);
    std::string Graph;
    BytesField(Graph, 1, Node("ReduceMean", "input", "mean", Axes));
    BytesField(Graph, 1, Node("Sigmoid", "mean", "mask"));
    BytesField(Graph, 2, "channel_mean_sigmoid");
    BytesField(Graph, 11, FloatTensor("input", InputShape));
    BytesField(Graph, 12, FloatTensor("mask", OutputShape));
    std::string Opset;
    BytesField(Opset, 1, "");
    VarintField(Opset, 2, 13);
    std::string Model;
    VarintField(Model, 1, 8);
    BytesField(Model, 2, "qelmark-tests");
    BytesField(Model, 7, Graph);
    BytesField(Model, 8, Opset);
    return std::vector<uint8_t>(Model.begin(), Model.end());
}
} // namespace OnnxTestModel

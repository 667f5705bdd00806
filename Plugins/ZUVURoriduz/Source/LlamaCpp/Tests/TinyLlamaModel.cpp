// The tiny model: vocabulary, hyper-parameters and weights.

#include "TinyLlamaModel.h"

#include "GgufWriter.h"

#include <cstdio>
#include <map>
#include <random>

namespace
{
// Each pair of the chain takes one axis of its own, so a model can have at most 64 pairs.
constexpr int64 Embedding = 64;
constexpr int64 FeedForward = 128;
constexpr int64 Heads = 4;
constexpr uint32 Layers = 2;

// The numbers are those llama.cpp reads from the token type array. Byte tokens stand for a raw
// byte, and control tokens for markers such as the end of the text.
enum ETokenType : int32
{
    Normal = 1,
    Unknown = 2,
    Control = 3,
    Byte = 6,
};

// The three lists run in parallel and a token's position in them is its id; Ids finds that
// position by text.
struct FVocabulary
{
    std::vector<FString> Tokens;
    std::vector<float> Scores;
    std::vector<int32> Types;
    std::map<FString, int32> Ids;

    void Add(const FString& Text, ETokenType Type)
    {
        Ids[Text] = int32(Tokens.size());
        Tokens.push_back(Text);
        Scores.push_back(Type == Normal ? -1.0f : 0.0f);
        Types.push_back(Type);
    }
};

// The order fixes the ids: 0 to 2 for <unk>, <s> and </s>, which Write repeats in the metadata, 3
// and 4 for the chat markers, 5 to 260 for the bytes and 261 to 264 for the words. The newline,
// byte 10, is therefore token 15.
FVocabulary MakeVocabulary()
{
    FVocabulary Vocabulary;
    Vocabulary.Add("<unk>", Unknown);
    Vocabulary.Add("<s>", Control);
    Vocabulary.Add("</s>", Control);
    Vocabulary.Add("<|im_start|>", Control);
    Vocabulary.Add("<|im_end|>", Control);
    for (int32 Value = 0; Value < 256; ++Value)
    {
        // Six characters and the terminator, as in <0x0A>, fit into the eight.
        char Name[8];
        std::snprintf(Name, sizeof(Name), "<0x%02X>", Value);
        Vocabulary.Add(Name, Byte);
    }
    for (const char* Word : {"Alpha", "Beta", "Gamma", "Delta"})
        Vocabulary.Add(Word, Normal);
    return Vocabulary;
}

// The generator is passed on from call to call, so the values depend on the order in which the
// tensors are drawn.
std::vector<float> Random(int64 Count, std::mt19937& Generator, float Scale)
{
    std::uniform_real_distribution<float> Distribution(-Scale, Scale);
    std::vector<float> Values(static_cast<size_t>(Count));
    for (float& Value : Values)
        Value = Distribution(Generator);
    return Values;
}

void AddHyperParameters(FGgufWriter& Writer, uint32 TrainContextLength)
{
    Writer.AddString("general.architecture", "llama");
    Writer.AddString("general.name", "tiny test model");
    Writer.AddUInt32("llama.context_length", TrainContextLength);
    Writer.AddUInt32("llama.embedding_length", uint32(Embedding));
    Writer.AddUInt32("llama.block_count", Layers);
    Writer.AddUInt32("llama.feed_forward_length", uint32(FeedForward));
    Writer.AddUInt32("llama.attention.head_count", uint32(Heads));
    Writer.AddUInt32("llama.attention.head_count_kv", uint32(Heads));
    // The size of one head: 64 / 4 = 16.
    Writer.AddUInt32("llama.rope.dimension_count", uint32(Embedding / Heads));
    Writer.AddFloat32("llama.attention.layer_norm_rms_epsilon", 1e-5f);
}

void AddLayers(FGgufWriter& Writer, std::mt19937& Generator)
{
    const std::vector<float> Ones(static_cast<size_t>(Embedding), 1.0f);
    for (uint32 Layer = 0; Layer < Layers; ++Layer)
    {
        const FString Prefix = "blk." + std::to_string(Layer) + ".";
        Writer.AddTensor(Prefix + "attn_norm.weight", {Embedding}, Ones);
        for (const char* Name : {"attn_q.weight", "attn_k.weight", "attn_v.weight"})
            Writer.AddTensor(Prefix + Name, {Embedding, Embedding}, Random(Embedding * Embedding, Generator, 0.05f));
        // Zero outputs keep the residual stream equal to the token's embedding.
        Writer.AddTensor(Prefix + "attn_output.weight", {Embedding, Embedding}, std::vector<float>(size_t(Embedding * Embedding)));
        Writer.AddTensor(Prefix + "ffn_norm.weight", {Embedding}, Ones);
        Writer.AddTensor(Prefix + "ffn_gate.weight", {Embedding, FeedForward}, Random(Embedding * FeedForward, Generator, 0.05f));
        Writer.AddTensor(Prefix + "ffn_up.weight", {Embedding, FeedForward}, Random(Embedding * FeedForward, Generator, 0.05f));
        // Zero for the same reason as the attention output: the feed-forward part must add nothing
        // to the stream.
        Writer.AddTensor(Prefix + "ffn_down.weight", {FeedForward, Embedding}, std::vector<float>(size_t(FeedForward * Embedding)));
    }
}
} // namespace

// The doubled backslash leaves \n for the template, which turns it into a newline. The closing
// part ends the prompt with that newline, the token from which the tests' chains start.
FString FTinyLlamaModel::ChatMarkerTemplate()
{
    return "{% for message in messages %}{{'<|im_start|>' + message['role'] + '\\n' + message['content'] + '<|im_end|>' + '\\n'}}"
           "{% endfor %}{% if add_generation_prompt %}{{ '<|im_start|>assistant\\n' }}{% endif %}";
}

// Builds a model whose next token depends on the last one alone. The layers add nothing, so the
// token's embedding reaches the output matrix merely normalised.
bool FTinyLlamaModel::Write(const FString& Path) const
{
    const FVocabulary Vocabulary = MakeVocabulary();
    const int64 VocabularySize = int64(Vocabulary.Tokens.size());
    // A fixed seed gives the same weights on every run.
    std::mt19937 Generator(7);

    // Each chain token owns one embedding axis; the output row of its successor reads that axis.
    std::vector<float> TokenEmbedding = Random(Embedding * VocabularySize, Generator, 0.01f);
    // Rows left at zero give their tokens a score of 0, whatever the input.
    std::vector<float> Output(static_cast<size_t>(Embedding * VocabularySize), 0.0f);
    int64 Axis = 0;
    // Both names must be in the vocabulary, or at() throws. If a token is listed twice as From,
    // the last pair wins, since it overwrites the embedding.
    for (const auto& [From, To] : Successors)
    {
        const int64 FromId = Vocabulary.Ids.at(From);
        const int64 ToId = Vocabulary.Ids.at(To);
        for (int64 I = 0; I < Embedding; ++I)
            TokenEmbedding[size_t(FromId * Embedding + I)] = I == Axis ? 1.0f : 0.0f;
        // For Alpha to Beta on axis 1, the embedding has its 1 at 261 * 64 + 1 and the output at
        // 262 * 64 + 1. Normalising a single 1 among 64 values scales it to about 8, which becomes
        // Beta's score after Alpha.
        Output[size_t(ToId * Embedding + Axis)] = 1.0f;
        ++Axis;
    }

    FGgufWriter Writer;
    AddHyperParameters(Writer, TrainContextLength);
    Writer.AddString("tokenizer.ggml.model", "llama");
    Writer.AddStringArray("tokenizer.ggml.tokens", Vocabulary.Tokens);
    Writer.AddFloat32Array("tokenizer.ggml.scores", Vocabulary.Scores);
    Writer.AddInt32Array("tokenizer.ggml.token_type", Vocabulary.Types);
    // These three ids must follow the order in MakeVocabulary; with another end token the chain
    // would not stop at </s>.
    Writer.AddUInt32("tokenizer.ggml.bos_token_id", 1);
    Writer.AddUInt32("tokenizer.ggml.eos_token_id", 2);
    Writer.AddUInt32("tokenizer.ggml.unknown_token_id", 0);
    if (!ChatTemplate.empty())
        Writer.AddString("tokenizer.chat_template", ChatTemplate);

    Writer.AddTensor("token_embd.weight", {Embedding, VocabularySize}, std::move(TokenEmbedding));
    Writer.AddTensor("output_norm.weight", {Embedding}, std::vector<float>(size_t(Embedding), 1.0f));
    Writer.AddTensor("output.weight", {Embedding, VocabularySize}, std::move(Output));
    AddLayers(Writer, Generator);
    return Writer.Write(Path);
}

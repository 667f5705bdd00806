#include "ZorvaneIO/STLReader.h"

#include "TextNumbers.h"

#include <cstring>

namespace ZV
{
namespace
{
constexpr int kLineBufferSize = 4096;
constexpr int kLineReadLimit = 4095; // pieces of at most 4094 characters
constexpr int kMaxTokenLength = 63;

bool EndsLine(char c)
{
    return c == '\0' || c == '\n' || c == '\r';
}

bool EndsToken(char c)
{
    return EndsLine(c) || c == ' ' || c == '\t';
}

// A piece of the largest size without its line feed is the head of a longer line.
bool PieceEndsLine(const char* piece)
{
    const std::size_t length = std::strlen(piece);
    return length < static_cast<std::size_t>(kLineReadLimit - 1) || piece[length - 1] == '\n';
}

// Keyword expected in each state; null for the number states and the start state.
const char* ExpectedKeyword(int state)
{
    switch (state)
    {
    case 1: return "facet";
    case 2: return "normal";
    case 6: return "outer";
    case 7: return "loop";
    case 8:
    case 12:
    case 16: return "vertex";
    case 20: return "endloop";
    case 21: return "endfacet";
    default: return nullptr;
    }
}

// Slot of a number state in the facet, or null for the other states.
float* NumberSlot(int state, STLTriangle& facet)
{
    if (state >= 3 && state <= 5)
        return &facet.Normal[state - 3];
    if (state >= 9 && state <= 11)
        return &facet.Vertex0[state - 9];
    if (state >= 13 && state <= 15)
        return &facet.Vertex1[state - 13];
    if (state >= 17 && state <= 19)
        return &facet.Vertex2[state - 17];
    return nullptr;
}

// The token grammar of a text STL solid, one state per expected token.
class STLTextGrammar
{
public:
    explicit STLTextGrammar(STLFormatData& data) : m_data(data) {}

    // Feeds one token; false once the grammar has ended (at "endsolid" or a token that breaks it).
    bool Accept(const char* token, int length)
    {
        if (m_state == 0)
        {
            if (std::strcmp(token, "solid") != 0)
                return false;
            m_state = 1;
            return true;
        }
        if (float* slot = NumberSlot(m_state, m_facet))
        {
            if (!TextNumbers::ToFiniteOrSpecialFloat(token, token + length, *slot))
                return false;
            ++m_state;
            return true;
        }
        if (m_state == 1 && std::strcmp(token, "endsolid") == 0)
            return false;
        if (std::strcmp(token, ExpectedKeyword(m_state)) != 0)
            return false;
        if (m_state == 21)
        {
            m_data.Triangles.push_back(m_facet);
            m_facet = STLTriangle();
            m_state = 1;
            return true;
        }
        ++m_state;
        return true;
    }

    bool IsAtStart() const { return m_state == 0; }

private:
    STLFormatData& m_data;
    STLTriangle m_facet;
    int m_state = 0;
};
} // namespace

bool ReadSTLText(TextInputStream& input, STLFormatData& data)
{
    char line[kLineBufferSize] = {};
    char token[kMaxTokenLength + 1] = {};
    STLTextGrammar grammar(data);
    const char* cursor = nullptr;
    bool skippingLineRest = false; // the rest of the "solid" line, however many pieces it spans

    for (;;)
    {
        if (cursor == nullptr)
        {
            // The end of the input is tested only when a new line is needed, so the tokens of a
            // last line without a line feed still count.
            if (input.IsEOF() || !input.ReadLine(line, kLineReadLimit))
                break;
            if (skippingLineRest)
            {
                skippingLineRest = !PieceEndsLine(line);
                continue;
            }
            cursor = line;
        }
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        if (EndsLine(*cursor))
        {
            if (grammar.IsAtStart())
                break;
            cursor = nullptr;
            continue;
        }

        int length = 0;
        while (length < kMaxTokenLength && !EndsToken(cursor[length]))
            ++length;
        std::memcpy(token, cursor, static_cast<std::size_t>(length));
        token[length] = '\0';
        cursor += length;

        const bool wasStart = grammar.IsAtStart();
        if (!grammar.Accept(token, length))
            break;
        if (wasStart)
        {
            skippingLineRest = !PieceEndsLine(line); // the solid's name is ignored
            cursor = nullptr;
        }
        else if (EndsLine(*cursor))
        {
            cursor = nullptr;
        }
    }
    return true;
}

} // namespace ZV

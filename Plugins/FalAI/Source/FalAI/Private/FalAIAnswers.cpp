// Reading the hosted image service's answers. Replies are parsed without exceptions; a member of
// the wrong type counts as absent, and numbers are read only within their range.

#include "FalAIAnswers.h"

#include "Misc/Base64.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
using json = nlohmann::ordered_json;

// Turns reply text from the service into small answer structs that carry either the values or an
// error text. The three Read...Reply functions share one path: ParseJsonObject yields an object or
// null, then StringMember and CountMember pick out members and replace unusable ones with an empty
// string or a fallback. ReplyExcerpt makes a raw body presentable for error messages, and
// ReadDataAddress unpacks an image carried inside its address. No state is kept between calls.
json ParseJsonObject(const FString& Text)
{
    // With exceptions switched off, bad text gives a discarded value. That is not an object, so it
    // ends as null on the next line, just like a valid array or number.
    json Parsed = json::parse(Text, nullptr, false);
    return Parsed.is_object() ? Parsed : json();
}

FString StringMember(const json& Object, const char* Name)
{
    const auto Found = Object.find(Name);
    // A missing member, one of another type and an empty string all look the same to callers, who
    // test only for emptiness.
    return Found != Object.end() && Found->is_string() ? Found->get<std::string>() : std::string();
}

/** A member that is a whole number from 0 to the int32 maximum (also written as a float), else
    Fallback: a number outside int32 cannot be converted at all. */
int32 CountMember(const json& Object, const char* Name, int32 Fallback)
{
    const auto Found = Object.find(Name);
    if (Found == Object.end() || !Found->is_number())
        return Fallback;
    constexpr double Max = double(std::numeric_limits<int32>::max());
    // The parser stores whole numbers without a minus sign as unsigned, so the signed branch below
    // mainly meets negatives: 7 is taken here, -3 becomes Fallback there.
    if (Found->is_number_unsigned())
        return Found->get<uint64_t>() <= uint64_t(Max) ? int32(Found->get<uint64_t>()) : Fallback;
    if (Found->is_number_integer())
        return Found->get<int64_t>() >= 0 && Found->get<int64_t>() <= int64_t(Max) ? int32(Found->get<int64_t>()) : Fallback;
    const double Value = Found->get<double>();
    // The range is tested before the cast because converting a double outside int32 is undefined.
    // 3.0 gives 3, while 2.5 and 1e300 give Fallback.
    return std::isfinite(Value) && Value >= 0 && Value <= Max && std::floor(Value) == Value ? int32(Value) : Fallback;
}

/** Length of the well-formed UTF-8 sequence of two to four bytes (no overlong form, surrogate or
    code point past U+10FFFF) that starts at Text[At], else 0. */
size_t Utf8SequenceLength(std::string_view Text, size_t At)
{
    // Plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto Byte = [&](size_t Index) { return static_cast<unsigned char>(Text[Index]); };
    const unsigned char Lead = Byte(At);
    // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 would pass U+10FFFF, so
    // they get length 0.
    const size_t Length = Lead >= 0xC2 && Lead <= 0xDF ? 2 : Lead >= 0xE0 && Lead <= 0xEF ? 3 : Lead >= 0xF0 && Lead <= 0xF4 ? 4 : 0;
    // At must lie inside Text, or the subtraction would wrap around.
    if (Length == 0 || Text.size() - At < Length)
        return 0;
    for (size_t Index = At + 1; Index < At + Length; ++Index)
        if ((Byte(Index) & 0xC0) != 0x80)
            return 0;
    const unsigned char Second = Byte(At + 1);
    // Four leads narrow their second byte: E0 and F0 to rule out overlong forms, ED surrogates, F4
    // code points that are too high. ED A0 80, which would be U+D800, is refused here.
    const bool bInRange = (Lead != 0xE0 || Second >= 0xA0) && (Lead != 0xED || Second < 0xA0) && (Lead != 0xF0 || Second >= 0x90) &&
                          (Lead != 0xF4 || Second < 0x90);
    return bInRange ? Length : 0;
}

FString UpperCase(FString Text)
{
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return char(std::toupper(C)); });
    return Text;
}
} // namespace

namespace FalAIAnswers
{
FSubmitAnswer ReadSubmitReply(const FString& Text)
{
    FSubmitAnswer Answer;
    const json Reply = ParseJsonObject(Text);
    if (Reply.is_null())
    {
        Answer.Error = FString::Printf("submit response was not valid JSON: %s", ReplyExcerpt(Text).c_str());
        return Answer;
    }
    Answer.RequestId = StringMember(Reply, "request_id");
    Answer.StatusURL = StringMember(Reply, "status_url");
    Answer.ResponseURL = StringMember(Reply, "response_url");
    Answer.CancelURL = StringMember(Reply, "cancel_url");
    // Only these two addresses are required; a reply without request_id or cancel_url still counts
    // as a success with those fields empty.
    if (Answer.StatusURL.IsEmpty() || Answer.ResponseURL.IsEmpty())
        Answer.Error = "submit response missing status_url / response_url";
    return Answer;
}

FStatusAnswer ReadStatusReply(const FString& Text)
{
    FStatusAnswer Answer;
    const json Reply = ParseJsonObject(Text);
    if (Reply.is_null())
        return Answer;
    const FString Status = StringMember(Reply, "status");
    // Only the comparison uses upper case. Status keeps the service's own spelling, since it
    // serves as the error text when a failed job gives none.
    const FString Upper = UpperCase(Status);
    Answer.QueuePosition = CountMember(Reply, "queue_position", -1);
    if (Upper == "COMPLETED")
        Answer.Stage = EJobStage::Completed;
    else if (Upper == "FAILED" || Upper == "ERROR")
    {
        Answer.Stage = EJobStage::Failed;
        Answer.Error = StringMember(Reply, "error");
        if (Answer.Error.IsEmpty())
            Answer.Error = Status;
    }
    else
        Answer.Stage = Upper == "IN_PROGRESS" ? EJobStage::InProgress : EJobStage::InQueue;
    return Answer;
}

FResultAnswer ReadResultReply(const FString& Text)
{
    FResultAnswer Answer;
    const json Reply = ParseJsonObject(Text);
    if (Reply.is_null())
    {
        Answer.Error = "result response was not valid JSON";
        return Answer;
    }
    const auto Images = Reply.find("images");
    // The order of these tests matters: element 0 may be looked at only once images is known to be
    // a non-empty array. Further images are ignored.
    if (Images == Reply.end() || !Images->is_array() || Images->empty())
        Answer.Error = "result JSON has no images[]";
    else if (!(*Images)[0].is_object())
        Answer.Error = "result JSON images[0] not an object";
    else if ((Answer.ImageURL = StringMember((*Images)[0], "url")).IsEmpty())
        Answer.Error = "result JSON images[0].url is empty";
    else
        Answer.bInline = FString(Answer.ImageURL.substr(0, 5)).Equals("data:", ESearchCase::IgnoreCase);
    return Answer;
}

FString ReplyExcerpt(const FString& Body)
{
    FString Excerpt;
    size_t At = 0;
    // The limit applies to the text produced, not to the bytes read, so a long run of white space
    // uses up only one byte of it.
    while (At < Body.size() && Excerpt.size() < MaxExcerptBytes)
    {
        const unsigned char Byte = static_cast<unsigned char>(Body[At]);
        if (Byte <= 0x20 || Byte == 0x7F)
        {
            // Skips a space at the start or after another one: "a", CR, LF, tab, "b" becomes "a
            // b".
            if (!Excerpt.empty() && Excerpt.back() != ' ')
                Excerpt += ' ';
            ++At;
            continue;
        }
        const size_t Length = Byte < 0x7F ? 1 : Utf8SequenceLength(Body, At);
        if (Length == 0)
        {
            // Only one byte is skipped, so reading picks up again right after a broken lead: E2 41
            // gives "?A".
            Excerpt += '?';
            ++At;
            continue;
        }
        Excerpt.append(Body, At, Length);
        At += Length;
    }
    while (!Excerpt.empty() && Excerpt.back() == ' ')
        Excerpt.pop_back();
    // Tests for unread input, not for shortening: a body that shrank but was read to its end gets
    // no suffix.
    if (At < Body.size())
        Excerpt += FString::Printf("... (%zu bytes)", Body.size());
    return Excerpt;
}

bool ReadDataAddress(const FString& Address, std::vector<uint8>& Bytes, FString& Error)
{
    Bytes.clear();
    const size_t Comma = Address.find(',');
    if (Comma == FString::npos)
        Error = "malformed data URI in images[0].url";
    else if (!FBase64::Decode(std::string_view(Address).substr(Comma + 1), Bytes))
        Error = "data URI base64 decode failed";
    else
        return true;
    return false;
}
} // namespace FalAIAnswers

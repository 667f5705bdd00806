/*
 * Checks a shortcut table and the text form of its key chords. Tables are filled by appending
 * sections, groups and rows, then flattened through ForEach into tagged strings, so a single
 * vector comparison shows both the order and what was skipped. Chord texts go through a
 * parameterized suite that hands ToText a buffer of TextBufferSize bytes, and the last test fills
 * that buffer to its limit.
 */
#include "ZorvaneUI/HotkeyTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

ZV::HotkeyTable::Row MakeRow(const std::string& key, const std::string& description)
{
    ZV::HotkeyTable::Row row;
    // No modifiers are set here. The second of the three booleans is Ctrl, as the "Ctrl + S" case
    // below shows.
    row.Chords[0] = ZV::KeyChord(key, false, false, false);
    row.Description = description;
    return row;
}

// The enumeration as one line per callback: "S:name", "G:name" or "R:description".
std::vector<std::string> Walk(const ZV::HotkeyTable& table)
{
    std::vector<std::string> calls;
    table.ForEach([&](const ZV::HotkeyTable::Section& s) { calls.push_back("S:" + s.Name); },
                  [&](const ZV::HotkeyTable::Group& g) { calls.push_back("G:" + g.Name); },
                  [&](const ZV::HotkeyTable::Row& r) { calls.push_back("R:" + r.Description); });
    return calls;
}

TEST(HotkeyTableTest, NewRowHasEmptyChordsAndTexts)
{
    const ZV::HotkeyTable::Row row;
    for (const ZV::KeyChord& chord : row.Chords)
    {
        EXPECT_EQ(chord.Flags, 0u);
        EXPECT_TRUE(chord.Key.empty());
    }
    EXPECT_TRUE(row.Description.empty());
    EXPECT_TRUE(row.SecondaryText.empty());
}

TEST(HotkeyTableTest, EnumerationSkipsUnnamedHeadersAndEmptyGroups)
{
    ZV::HotkeyTable table("Shortcuts");
    table.AddSection("Default");
    table.AddRow(MakeRow("S", "Save"));
    table.AddGroup("Camera");
    // "Save" above was added before AddGroup and comes out without a "G:" line, while this row
    // lands under "Camera", the group added last.
    table.AddRow(MakeRow("F", "Focus"));
    table.AddGroup("Empty");
    // An empty name suppresses only the header: "Brush" is still reported, with no "S:" line
    // before it. "Empty" just above is dropped for the opposite reason, having a name but no rows.
    table.AddSection("");
    table.AddRow(MakeRow("B", "Brush"));

    EXPECT_EQ(Walk(table), (std::vector<std::string>{"S:Default", "R:Save", "G:Camera", "R:Focus", "R:Brush"}));
}

TEST(HotkeyTableTest, SectionWithoutGroupsIsSkippedAndClearEmpties)
{
    ZV::HotkeyTable table("Shortcuts");
    // Pushed directly, this section has no group at all, a state the table must tolerate. It is
    // left out even though it has a name.
    table.Sections.push_back({"Orphan", {}});
    table.AddSection("Sculpt");
    table.AddRow(MakeRow("1", "Draw"));
    EXPECT_EQ(Walk(table), (std::vector<std::string>{"S:Sculpt", "R:Draw"}));

    table.Clear();
    EXPECT_TRUE(Walk(table).empty());
    EXPECT_EQ(table.GetTitle(), "Shortcuts");
}

struct ChordCase
{
    const char* Name;
    ZV::KeyChord Chord;
    std::string Text;
};

ZV::KeyChord Chord(std::uint32_t flags, const std::string& key, const std::string& second = "",
                   const std::string& alternative = "")
{
    ZV::KeyChord chord;
    chord.Flags = flags;
    chord.Key = key;
    chord.SecondKey = second;
    chord.Alternative = alternative;
    return chord;
}

class KeyChordTextTest : public testing::TestWithParam<ChordCase>
{
};

TEST_P(KeyChordTextTest, WritesTheChordText)
{
    char buffer[ZV::KeyChord::TextBufferSize];
    const int written = GetParam().Chord.ToText(buffer);
    EXPECT_EQ(std::string(buffer), GetParam().Text);
    // The returned count includes the terminating zero: "Ctrl + S" has 8 characters and gives 9.
    EXPECT_EQ(written, static_cast<int>(GetParam().Text.size()) + 1);
}

using K = ZV::KeyChord;

// Modifiers appear as Alt, Ctrl, Shift, each followed by " + ", whereas mouse names run together
// in the order left, right, middle. Without a key the second key and the alternative are ignored
// too, which leaves the trailing "Shift + ". The twenty letters A to T are cut after P, the
// sixteenth byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyChordTextTest,
    testing::Values(
        ChordCase{"Ctrl", ZV::KeyChord("S", false, true, false), "Ctrl + S"},
        ChordCase{"AllModifiersInOrder", ZV::KeyChord("Z", true, true, true), "Alt + Ctrl + Shift + Z"},
        ChordCase{"MouseButtonWithKey", Chord(K::RightMouse | K::Ctrl, "W"), "Ctrl + RightMouse + W"},
        ChordCase{"MouseNamesWithoutSeparator", Chord(K::LeftMouse | K::MiddleMouse | K::RightMouse, ""),
                  "LeftMouseRightMouseMiddleMouse"},
        ChordCase{"Alternative", Chord(0, "Delete", "", "Backspace"), "Delete / Backspace"},
        ChordCase{"SecondKey", Chord(K::Shift, "B", "Drag"), "Shift + B + Drag"},
        ChordCase{"ModifierWithoutKey", Chord(K::Shift, "", "Ignored", "Ignored"), "Shift + "},
        ChordCase{"KeyCutToSixteenBytes", Chord(0, "ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJKLMNOP"},
        // Fifteen ASCII bytes and a two-byte character: the character is dropped whole.
        ChordCase{"CutNeverSplitsACharacter", Chord(0, "ABCDEFGHIJKLMNO\xC3\x89"), "ABCDEFGHIJKLMNO"}),
    [](const testing::TestParamInfo<ChordCase>& info) { return info.param.Name; });

TEST(KeyChordTest, LongestTextFillsTheBufferExactly)
{
    const std::string longName(40, 'k');
    const ZV::KeyChord chord = Chord(0x3F, longName, longName, longName);
    char buffer[ZV::KeyChord::TextBufferSize + 1];
    // The marker sits one byte past the size ToText may use, so a write beyond the limit would
    // replace it. The expected count equals TextBufferSize, terminator included.
    buffer[ZV::KeyChord::TextBufferSize] = '#';
    EXPECT_EQ(chord.ToText(buffer), ZV::KeyChord::TextBufferSize);
    EXPECT_EQ(buffer[ZV::KeyChord::TextBufferSize], '#');
}

} // namespace

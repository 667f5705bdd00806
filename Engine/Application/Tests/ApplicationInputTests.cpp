// The engine's view of window input: held keys, this frame's presses and releases, modifiers, wheel,
// cursor and focus, as the window layer feeds them.

#include "Application/ApplicationInput.h"

#include <gtest/gtest.h>

namespace
{
// Sets only the type and the key, so the modifiers, wheel and cursor keep the defaults of
// FApplicationInputEvent. Mouse buttons are built here too, because the state tracks them by name
// just as it does keys.
FApplicationInputEvent KeyEvent(EApplicationInputEventType Type, const char* Key)
{
    FApplicationInputEvent Event;
    Event.Type = Type;
    Event.Key = FName(Key);
    return Event;
}
FApplicationInputEvent Down(const char* Key) { return KeyEvent(EApplicationInputEventType::KeyDown, Key); }
FApplicationInputEvent Up(const char* Key) { return KeyEvent(EApplicationInputEventType::KeyUp, Key); }

// A focus change carries no key; the state must work out by itself which keys to let go.
FApplicationInputEvent Focus(bool bFocused)
{
    FApplicationInputEvent Event;
    Event.Type = EApplicationInputEventType::FocusChanged;
    Event.bFocused = bFocused;
    return Event;
}
} // namespace

TEST(ApplicationInputState, PressesAndReleasesCountForTheirFrameOnly)
{
    FApplicationInputState State;
    // The second argument tells the state whether a listener consumed the event before the engine
    // saw it; false means the engine may act on it.
    State.ApplyEvent(Down("A"), false);
    State.ApplyEvent(KeyEvent(EApplicationInputEventType::MouseButtonDown, "LeftMouseButton"), false);
    EXPECT_TRUE(State.IsKeyDown(FName("A")));
    EXPECT_TRUE(State.WasKeyPressedThisFrame(FName("A")));
    EXPECT_TRUE(State.IsLeftMouseDown());
    EXPECT_FALSE(State.IsRightMouseDown());

    // A new frame drops the presses, releases and event list of the last one, but A was not
    // released and so stays held.
    State.BeginFrame();
    EXPECT_TRUE(State.IsKeyDown(FName("A")));
    EXPECT_FALSE(State.WasKeyPressedThisFrame(FName("A")));
    EXPECT_TRUE(State.GetFrameEvents().empty());

    // A repeat is not a new press.
    State.ApplyEvent(KeyEvent(EApplicationInputEventType::KeyRepeat, "A"), false);
    // A second key-down with no release between them finds A already held, so it counts no more
    // than the repeat above.
    State.ApplyEvent(Down("A"), false);
    EXPECT_FALSE(State.WasKeyPressedThisFrame(FName("A")));

    State.ApplyEvent(Up("A"), false);
    EXPECT_FALSE(State.IsKeyDown(FName("A")));
    EXPECT_TRUE(State.WasKeyReleasedThisFrame(FName("A")));
    // A release of a key that was never down is no release.
    State.ApplyEvent(Up("B"), false);
    EXPECT_FALSE(State.WasKeyReleasedThisFrame(FName("B")));
    // The release is forgotten with its frame, just as the press was.
    State.BeginFrame();
    EXPECT_FALSE(State.WasKeyReleasedThisFrame(FName("A")));
}

TEST(ApplicationInputState, ConsumedPressesAreNotHeldButReleasesAlwaysCount)
{
    FApplicationInputState State;
    // A consumed press is still listed among the frame's events, paired with its consumed flag,
    // but neither holds the key nor counts as pressed.
    State.ApplyEvent(Down("E"), true);
    EXPECT_FALSE(State.IsKeyDown(FName("E")));
    EXPECT_FALSE(State.WasKeyPressedThisFrame(FName("E")));
    // Must be an ASSERT, since the next line indexes the first entry.
    ASSERT_EQ(State.GetFrameEvents().size(), 1u);
    EXPECT_TRUE(State.GetFrameEvents()[0].second);

    // Seen by the engine, then released while the UI consumes the release: the key must not stay stuck.
    State.ApplyEvent(Down("Q"), false);
    State.ApplyEvent(Up("Q"), true);
    EXPECT_FALSE(State.IsKeyDown(FName("Q")));
    EXPECT_TRUE(State.WasKeyReleasedThisFrame(FName("Q")));
}

TEST(ApplicationInputState, KeysWithoutANameAreNotTracked)
{
    FApplicationInputState State;
    // GlfwKeyToName answers a None name for codes it does not map. If such presses were tracked,
    // unrelated keys would share one held entry under FName().
    State.ApplyEvent(KeyEvent(EApplicationInputEventType::KeyDown, ""), false);
    EXPECT_FALSE(State.IsKeyDown(FName()));
    EXPECT_FALSE(State.WasKeyPressedThisFrame(FName()));
}

TEST(ApplicationInputState, ModifiersFollowTheLatestEvent)
{
    FApplicationInputState State;
    FApplicationInputEvent Press = Down("LeftShift");
    Press.Modifiers.bShift = true;
    // Control is set although the key is LeftShift, which shows that the modifiers are taken from
    // the event's flags and not worked out from key names.
    Press.Modifiers.bControl = true;
    State.ApplyEvent(Press, false);
    EXPECT_TRUE(State.GetModifiers().bShift);
    EXPECT_TRUE(State.GetModifiers().bControl);
    EXPECT_FALSE(State.GetModifiers().bAlt);
    // This release carries default flags, so both modifiers clear, even Control, for which no
    // key-up was sent.
    State.ApplyEvent(Up("LeftShift"), false);
    EXPECT_FALSE(State.GetModifiers().bShift);
    EXPECT_FALSE(State.GetModifiers().bControl);
}

TEST(ApplicationInputState, FocusLossReleasesEveryHeldKey)
{
    FApplicationInputState State;
    State.ApplyEvent(Down("W"), false);
    State.ApplyEvent(KeyEvent(EApplicationInputEventType::MouseButtonDown, "RightMouseButton"), false);
    // The keys are now held over from an earlier frame, so the releases checked below can come
    // only from the focus change.
    State.BeginFrame();
    // No key-up follows: a window without focus does not hear keys let go elsewhere. The state has
    // to release W and the right button itself, or they would stay held.
    State.ApplyEvent(Focus(false), false);
    EXPECT_FALSE(State.HasFocus());
    EXPECT_FALSE(State.IsKeyDown(FName("W")));
    EXPECT_FALSE(State.IsRightMouseDown());
    EXPECT_TRUE(State.WasKeyReleasedThisFrame(FName("W")));
    EXPECT_TRUE(State.WasKeyReleasedThisFrame(FName("RightMouseButton")));
    // Even a consumed focus change counts: the window really lost focus.
    State.ApplyEvent(Focus(true), true);
    EXPECT_TRUE(State.HasFocus());
}

TEST(ApplicationInputState, WheelSumsUnconsumedStepsForOneFrameAndCursorFollowsMoves)
{
    FApplicationInputState State;
    FApplicationInputEvent Wheel;
    Wheel.Type = EApplicationInputEventType::MouseWheel;
    Wheel.WheelDelta = 1.0f;
    State.ApplyEvent(Wheel, false);
    Wheel.WheelDelta = 0.5f;
    State.ApplyEvent(Wheel, false);
    Wheel.WheelDelta = 4.0f;
    State.ApplyEvent(Wheel, true);
    // 1.0 + 0.5 = 1.5; the consumed step of 4.0 is left out, otherwise the sum would be 5.5.
    EXPECT_FLOAT_EQ(State.GetWheelDelta(), 1.5f);
    State.BeginFrame();
    EXPECT_FLOAT_EQ(State.GetWheelDelta(), 0.0f);

    FApplicationInputEvent Move;
    Move.Type = EApplicationInputEventType::MouseMove;
    Move.CursorPosition = FVector2D(12.5, 40);
    // Consumed on purpose: unlike wheel steps and presses, a move updates the state even then.
    State.ApplyEvent(Move, true);
    State.BeginFrame();
    // The cursor is where the pointer is, whoever consumed the move, and stays there across frames.
    EXPECT_EQ(State.GetCursorPosition(), FVector2D(12.5, 40));
}

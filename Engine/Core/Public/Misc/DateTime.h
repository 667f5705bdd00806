/*
 * Wraps signed 64-bit tick counts in two types, so that a point in time and a length of time
 * cannot be confused. Subtracting two dates gives a span, and adding or subtracting a span moves a
 * date. Comparison and arithmetic work directly on the ticks.
 */
#pragma once

// Dates, times and time spans in 100-nanosecond ticks (dates count from 0001-01-01 00:00).

#include "Containers/String.h"

class FTimespan
{
public:
    static constexpr int64 TicksPerSecond = 10'000'000;

    FTimespan() = default;
    explicit constexpr FTimespan(int64 InTicks) : Ticks(InTicks) {}
    // The cast drops any fraction of a tick, rounding towards zero: 1.5 seconds give 15,000,000
    // ticks. The product must fit in int64, since converting an out-of-range double is undefined.
    static FTimespan FromSeconds(double Seconds) { return FTimespan(static_cast<int64>(Seconds * TicksPerSecond)); }
    static FTimespan FromMilliseconds(double Milliseconds) { return FromSeconds(Milliseconds / 1000.0); }

    int64 GetTicks() const { return Ticks; }
    // Ticks becomes a double before the division, which keeps the fraction: 2,500,000 ticks give
    // 0.25.
    double GetTotalSeconds() const { return static_cast<double>(Ticks) / TicksPerSecond; }
    double GetTotalMilliseconds() const { return GetTotalSeconds() * 1000.0; }

    auto operator<=>(const FTimespan&) const = default;
    FTimespan operator+(FTimespan Other) const { return FTimespan(Ticks + Other.Ticks); }
    FTimespan operator-(FTimespan Other) const { return FTimespan(Ticks - Other.Ticks); }

private:
    int64 Ticks = 0;
};

// A date does not record which clock it came from, so subtracting or comparing a Now value with a
// UtcNow value includes the local offset.
class FDateTime
{
public:
    FDateTime() = default;
    explicit constexpr FDateTime(int64 InTicks) : Ticks(InTicks) {}
    FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour = 0, int32 Minute = 0, int32 Second = 0,
              int32 Millisecond = 0);

    /** The current local time. */
    static FDateTime Now();
    /** The current time in UTC. */
    static FDateTime UtcNow();
    static FDateTime FromUnixTimestamp(int64 Seconds);

    int64 GetTicks() const { return Ticks; }
    /** Whole seconds since 1970-01-01 00:00 (of the same clock: UTC for UtcNow). */
    int64 ToUnixTimestamp() const;
    int32 GetYear() const;
    int32 GetMonth() const;
    int32 GetDay() const;
    int32 GetHour() const;
    int32 GetMinute() const;
    int32 GetSecond() const;
    int32 GetMillisecond() const;
    /** "yyyy.mm.dd-hh.mm.ss". */
    FString ToString() const;

    auto operator<=>(const FDateTime&) const = default;
    // Negative when Other is the later date.
    FTimespan operator-(const FDateTime& Other) const { return FTimespan(Ticks - Other.Ticks); }
    FDateTime operator+(FTimespan Span) const { return FDateTime(Ticks + Span.GetTicks()); }
    FDateTime operator-(FTimespan Span) const { return FDateTime(Ticks - Span.GetTicks()); }

private:
    void GetDate(int32& Year, int32& Month, int32& Day) const;
    int64 Ticks = 0;
};

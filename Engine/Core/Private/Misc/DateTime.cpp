/*
 * Represents a moment as a count of 100-nanosecond ticks since 0001-01-01 and converts it to and
 * from calendar fields, Unix seconds and the system clock. Dates pass through a day count relative
 * to 1970, which UnixEpochDays shifts to the tick origin. The value carries no time zone, so the
 * caller must know whether it came from Now or UtcNow.
 */
#include "Misc/DateTime.h"

#include <chrono>
#include <ctime>

namespace
{
constexpr int64 TicksPerDay = FTimespan::TicksPerSecond * 86400;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr int64 UnixEpochDays = 719162;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm), and its inverse.
int64 DaysFromCivil(int64 Year, int64 Month, int64 Day)
{
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    Year -= Month <= 2;
    // Rounds down for negative years too, where plain division would round towards zero.
    const int64 Era = (Year >= 0 ? Year : Year - 399) / 400;
    const int64 YearOfEra = Year - Era * 400;
    // With March as month 0, the formula gives the days before a month: April is (153 + 2) / 5 =
    // 31.
    const int64 DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int64 DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // For 1970-01-01 the era is 4 and the day of era 135080: 584388 + 135080 - 719468 = 0.
    return Era * 146097 + DayOfEra - 719468;
}

void CivilFromDays(int64 Days, int32& Year, int32& Month, int32& Day)
{
    Days += 719468;
    const int64 Era = (Days >= 0 ? Days : Days - 146096) / 146097;
    const int64 DayOfEra = Days - Era * 146097;
    // Takes the leap days out of the day count, so that dividing by 365 gives the right year at
    // leap boundaries.
    const int64 YearOfEra = (DayOfEra - DayOfEra / 1460 + DayOfEra / 36524 - DayOfEra / 146096) / 365;
    const int64 DayOfYear = DayOfEra - (365 * YearOfEra + YearOfEra / 4 - YearOfEra / 100);
    const int64 MonthPrime = (5 * DayOfYear + 2) / 153;
    Day = static_cast<int32>(DayOfYear - (153 * MonthPrime + 2) / 5 + 1);
    Month = static_cast<int32>(MonthPrime < 10 ? MonthPrime + 3 : MonthPrime - 9);
    Year = static_cast<int32>(YearOfEra + Era * 400 + (Month <= 2));
}

int64 UnixTicksNow()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}
}

FDateTime::FDateTime(int32 Year, int32 Month, int32 Day, int32 Hour, int32 Minute, int32 Second, int32 Millisecond)
{
    // Fields are not range checked; excess carries over, so hour 24 is midnight of the next day.
    const int64 Days = DaysFromCivil(Year, Month, Day) + UnixEpochDays;
    Ticks = Days * TicksPerDay + (int64(Hour) * 3600 + int64(Minute) * 60 + Second) * FTimespan::TicksPerSecond +
            int64(Millisecond) * 10'000;
}

FDateTime FDateTime::UtcNow()
{
    return FDateTime(UnixEpochDays * TicksPerDay + UnixTicksNow());
}

FDateTime FDateTime::Now()
{
    const std::time_t Seconds = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Seconds, &Local);
    // tm_gmtoff is the local offset in seconds east of UTC, daylight saving included.
    // ToUnixTimestamp on this result is off by that amount.
    return UtcNow() + FTimespan(int64(Local.tm_gmtoff) * FTimespan::TicksPerSecond);
}

FDateTime FDateTime::FromUnixTimestamp(int64 Seconds)
{
    return FDateTime(UnixEpochDays * TicksPerDay + Seconds * FTimespan::TicksPerSecond);
}

int64 FDateTime::ToUnixTimestamp() const
{
    const int64 Unix = Ticks - UnixEpochDays * TicksPerDay;
    // Rounds down before 1970 as well: half a second before the epoch gives -1, not 0.
    return Unix >= 0 ? Unix / FTimespan::TicksPerSecond : -((-Unix + FTimespan::TicksPerSecond - 1) / FTimespan::TicksPerSecond);
}

void FDateTime::GetDate(int32& Year, int32& Month, int32& Day) const
{
    CivilFromDays(Ticks / TicksPerDay - UnixEpochDays, Year, Month, Day);
}

int32 FDateTime::GetYear() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Year;
}

int32 FDateTime::GetMonth() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Month;
}

int32 FDateTime::GetDay() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    return Day;
}

int32 FDateTime::GetHour() const
{
    return static_cast<int32>((Ticks % TicksPerDay) / (FTimespan::TicksPerSecond * 3600));
}

int32 FDateTime::GetMinute() const
{
    // Whole days and hours are multiples of 60 minutes, so the total can be reduced directly.
    return static_cast<int32>((Ticks / (FTimespan::TicksPerSecond * 60)) % 60);
}

int32 FDateTime::GetSecond() const
{
    return static_cast<int32>((Ticks / FTimespan::TicksPerSecond) % 60);
}

int32 FDateTime::GetMillisecond() const
{
    return static_cast<int32>((Ticks / 10'000) % 1000);
}

FString FDateTime::ToString() const
{
    int32 Year, Month, Day;
    GetDate(Year, Month, Day);
    // Zero padding keeps the fields aligned; milliseconds are dropped.
    return FString::Printf("%04d.%02d.%02d-%02d.%02d.%02d", Year, Month, Day, GetHour(), GetMinute(), GetSecond());
}

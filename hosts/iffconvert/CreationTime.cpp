/*
 * Rewrites a date's text in the RFC 1123 form, or hands it back unchanged when it can't be read in
 * full or names no real day. creationTime tries fromTextForm and then fromNumbers; both walk the
 * text with a Cursor and fill a DateTime. The result must pass exists and, where the text named a
 * weekday, agree with weekdayOf before rfc1123 writes it. The time is not shifted to UTC: the zone
 * is carried along and written as the offset.
 */
#include "iffconvert/CreationTime.h"

#include <array>
#include <optional>
#include <string_view>

namespace convert {

namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int zoneMinutes = 0; // east of UTC
};

// Reads the text from the front, each step consuming what it matched.
class Cursor {
  public:
    explicit Cursor(std::string_view text) : rest_(text) {}
    bool done() const { return rest_.empty(); }
    bool peek(char c) const { return !rest_.empty() && rest_.front() == c; }
    bool literal(char c) {
        if (!peek(c))
            return false;
        rest_.remove_prefix(1);
        return true;
    }
    void spaces() {
        while (peek(' '))
            rest_.remove_prefix(1);
    }
    // From `least` to `most` decimal digits.
    bool number(int& value, std::size_t least, std::size_t most) {
        // Stops at `most` digits, so a five-digit year leaves a digit behind for the next step to
        // refuse. Digits are consumed even when there are too few.
        std::size_t n = 0;
        value = 0;
        while (n < most && n < rest_.size() && rest_[n] >= '0' && rest_[n] <= '9')
            value = value * 10 + (rest_[n++] - '0');
        rest_.remove_prefix(n);
        return n >= least;
    }
    // One of `names`, as its index.
    template <std::size_t N> bool name(const std::array<std::string_view, N>& names, int& index) {
        for (std::size_t i = 0; i < N; ++i)
            if (rest_.substr(0, names[i].size()) == names[i]) {
                rest_.remove_prefix(names[i].size());
                index = int(i);
                return true;
            }
        return false;
    }

  private:
    std::string_view rest_;
};

bool clock(Cursor& in, DateTime& t) {
    return in.number(t.hour, 2, 2) && in.literal(':') && in.number(t.minute, 2, 2) &&
           in.literal(':') && in.number(t.second, 2, 2);
}

// "Tue Jan 14 10:34:51 2025": the weekday is checked against the date once it is known.
std::optional<DateTime> fromTextForm(std::string_view text, int& weekday) {
    Cursor in(text);
    DateTime t;
    int month = 0;
    bool read = in.name(kDays, weekday) && in.literal(' ') && in.name(kMonths, month);
    // The C library pads a one-digit day with a second space, as in "Jan  4", so any number of
    // spaces may stand here.
    in.spaces();
    read = read && in.number(t.day, 1, 2) && in.literal(' ') && clock(in, t) && in.literal(' ') &&
           in.number(t.year, 4, 4) && in.done();
    t.month = month + 1;
    return read ? std::optional(t) : std::nullopt;
}

// "2025:01:14 10:34:51" or "2025-01-14T10:34:51", then "Z", "+HH:MM" or "-HH:MM" if any.
std::optional<DateTime> fromNumbers(std::string_view text) {
    Cursor in(text);
    DateTime t;
    if (!in.number(t.year, 4, 4))
        return std::nullopt;
    // The first separator fixes the second, so "2025:01-14" is refused.
    const char between = in.peek(':') ? ':' : '-';
    if (!(in.literal(between) && in.number(t.month, 2, 2) && in.literal(between) &&
          in.number(t.day, 2, 2) && (in.literal(' ') || in.literal('T')) && clock(in, t)))
        return std::nullopt;
    if (in.literal('Z') || in.done())
        return in.done() ? std::optional(t) : std::nullopt;
    const bool east = in.literal('+');
    int hours = 0, minutes = 0;
    if (!(east || in.literal('-')) || !in.number(hours, 2, 2) || !in.literal(':') ||
        !in.number(minutes, 2, 2) || !in.done() || hours > 14 || minutes > 59)
        return std::nullopt;
    // "+05:30" gives 330 and "-08:00" gives -480.
    t.zoneMinutes = (east ? 1 : -1) * (hours * 60 + minutes);
    return t;
}

bool leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool exists(const DateTime& t) {
    constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kLengths. A leap second, :60, is refused too, so such
    // a text stays as written.
    if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 ||
        t.second > 59)
        return false;
    return t.day <= kLengths[t.month - 1] + (t.month == 2 && leap(t.year) ? 1 : 0);
}

// 0 for Sunday: days since 1 March of year 0 in the proleptic Gregorian calendar.
int weekdayOf(const DateTime& t) {
    // The year is counted from March so that a leap day falls at its end; January and February
    // belong to the year before. For 14 January 2025 that is year 2024, era 5, year of era 24, day
    // of year 306 + 13 = 319, day of era 9085 and day 739570, and (739570 + 3) % 7 = 2, Tuesday.
    // The divisions need a year that isn't negative, which exists has made sure of.
    const int year = t.month <= 2 ? t.year - 1 : t.year;
    const int era = year / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const long days = long(era) * 146097 + dayOfEra; // 1 March 0000 was a Wednesday
    return int((days + 3) % 7);
}

// `value`, which is not negative, in at least `digits` decimal digits.
std::string padded(int value, std::size_t digits) {
    const std::string text = std::to_string(value);
    return std::string(digits > text.size() ? digits - text.size() : 0, '0') + text;
}

std::string rfc1123(const DateTime& t) {
    // Sign and size are split: -90 minutes must become "-0130", and the remainder of a negative
    // number would bring its own minus sign.
    const int zone = t.zoneMinutes < 0 ? -t.zoneMinutes : t.zoneMinutes;
    return std::string(kDays[std::size_t(weekdayOf(t))]) + ", " + padded(t.day, 2) + " " +
           std::string(kMonths[std::size_t(t.month - 1)]) + " " + padded(t.year, 4) + " " +
           padded(t.hour, 2) + ":" + padded(t.minute, 2) + ":" + padded(t.second, 2) + " " +
           (t.zoneMinutes < 0 ? '-' : '+') + padded(zone / 60, 2) + padded(zone % 60, 2);
}

} // namespace

std::string creationTime(const std::string& date) {
    // -1 stands for no weekday given; fromNumbers doesn't set one.
    int weekday = -1;
    std::optional<DateTime> t = fromTextForm(date, weekday);
    if (!t)
        t = fromNumbers(date);
    // exists comes first, since weekdayOf and rfc1123 rely on a valid month.
    if (!t || !exists(*t) || (weekday >= 0 && weekday != weekdayOf(*t)))
        return date;
    return rfc1123(*t);
}

} // namespace convert

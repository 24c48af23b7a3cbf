//! Instants of the system clock as RFC 3339 text in UTC with microseconds,
//! `2024-02-29T13:05:09.000042Z`: the calendar date is computed from the
//! count of days since 1970 (the proleptic Gregorian calendar, leap years
//! every fourth year except centuries not divisible by 400), with no time
//! zone database and no dependency.

use std::time::{SystemTime, UNIX_EPOCH};

const MICROS_PER_SECOND: i128 = 1_000_000;
const SECONDS_PER_DAY: i64 = 86_400;

/// `time` as `YYYY-MM-DDTHH:MM:SS.ffffffZ`, truncated to the microsecond
/// (an instant before 1970 towards the earlier microsecond). A year outside
/// 0000 to 9999, which RFC 3339 cannot write, is printed with as many digits
/// as it has.
pub(crate) fn rfc3339(time: SystemTime) -> String {
    let micros: i128 = match time.duration_since(UNIX_EPOCH) {
        Ok(after) => (after.as_nanos() / 1_000) as i128,
        Err(before) => {
            // Back to the microsecond at or before the instant.
            let nanos = before.duration().as_nanos();
            let micros = nanos / 1_000 + u128::from(nanos % 1_000 != 0);
            -(micros as i128)
        }
    };
    let seconds = micros.div_euclid(MICROS_PER_SECOND) as i64;
    let fraction = micros.rem_euclid(MICROS_PER_SECOND);
    let (year, month, day) = civil_from_days(seconds.div_euclid(SECONDS_PER_DAY));
    let of_day = seconds.rem_euclid(SECONDS_PER_DAY);
    format!(
        "{year:04}-{month:02}-{day:02}T{:02}:{:02}:{:02}.{fraction:06}Z",
        of_day / 3_600,
        of_day / 60 % 60,
        of_day % 60
    )
}

/// The date (year, month 1-12, day 1-31) of the day `days` after 1970-01-01
/// (before it when negative). The calendar repeats every 400 years
/// (146 097 days); within such an era, years are counted from March, so
/// that the leap day is the last day of a year.
fn civil_from_days(days: i64) -> (i64, u32, u32) {
    // 0000-03-01 is 719 468 days before 1970-01-01.
    let z = days + 719_468;
    let era = z.div_euclid(146_097);
    let day_of_era = z.rem_euclid(146_097); // [0, 146096]
    let year_of_era =
        (day_of_era - day_of_era / 1_460 + day_of_era / 36_524 - day_of_era / 146_096) / 365; // [0, 399]
    let day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100); // [0, 365]
    let month_from_march = (5 * day_of_year + 2) / 153; // [0, 11]
    let day = (day_of_year - (153 * month_from_march + 2) / 5 + 1) as u32;
    let month = if month_from_march < 10 {
        month_from_march + 3
    } else {
        month_from_march - 9
    } as u32;
    let year = year_of_era + era * 400 + i64::from(month <= 2);
    (year, month, day)
}

#[cfg(test)]
mod tests {
    use super::rfc3339;
    use std::time::{Duration, UNIX_EPOCH};

    #[test]
    fn known_instants() {
        // (seconds since 1970, nanoseconds, the text); checked against `date -u -d @SECONDS`.
        let cases: &[(i64, u32, &str)] = &[
            (0, 0, "1970-01-01T00:00:00.000000Z"),
            (1, 500_000_000, "1970-01-01T00:00:01.500000Z"),
            // Truncated, not rounded up into the next second.
            (59, 999_999_999, "1970-01-01T00:00:59.999999Z"),
            (68_169_600, 0, "1972-02-29T00:00:00.000000Z"),
            (951_782_400, 42_000, "2000-02-29T00:00:00.000042Z"), // divisible by 400: a leap year
            (951_868_800, 0, "2000-03-01T00:00:00.000000Z"),
            (1_000_000_000, 0, "2001-09-09T01:46:40.000000Z"),
            (1_234_567_890, 123_456_789, "2009-02-13T23:31:30.123456Z"),
            (1_704_024_000, 0, "2023-12-31T12:00:00.000000Z"),
            (1_709_164_800, 0, "2024-02-29T00:00:00.000000Z"),
            (1_735_689_599, 0, "2024-12-31T23:59:59.000000Z"), // the 366th day
            (2_147_483_647, 0, "2038-01-19T03:14:07.000000Z"),
            (4_107_456_000, 0, "2100-02-28T00:00:00.000000Z"), // a century: no leap day
            (4_107_542_400, 0, "2100-03-01T00:00:00.000000Z"),
            (253_402_300_799, 999_999_000, "9999-12-31T23:59:59.999999Z"),
            // Before 1970: towards the earlier microsecond.
            (-1, 0, "1969-12-31T23:59:59.000000Z"),
            (-1, 999_999_000, "1969-12-31T23:59:59.999999Z"), // 1µs before 1970
            (-1, 999_999_999, "1969-12-31T23:59:59.999999Z"), // 1ns before: the same microsecond
            (-2_203_891_201, 0, "1900-02-28T23:59:59.000000Z"),
            (-2_203_891_200, 0, "1900-03-01T00:00:00.000000Z"),
            (-11_644_473_600, 0, "1601-01-01T00:00:00.000000Z"),
            (-11_670_998_400, 0, "1600-02-29T00:00:00.000000Z"),
            (-62_135_596_800, 0, "0001-01-01T00:00:00.000000Z"),
        ];
        for &(seconds, nanos, text) in cases {
            // The instant `seconds + nanos` (nanos always counted forward).
            let whole = Duration::from_secs(seconds.unsigned_abs());
            let time = if seconds >= 0 {
                UNIX_EPOCH + whole + Duration::from_nanos(u64::from(nanos))
            } else {
                UNIX_EPOCH - whole + Duration::from_nanos(u64::from(nanos))
            };
            assert_eq!(rfc3339(time), text, "{seconds}s + {nanos}ns");
        }
    }

    #[test]
    fn every_day_of_four_centuries_follows_the_one_before() {
        // From 1600-01-01 on, each day's date is the day after the previous one's: the
        // months' lengths, leap days in 1600, 1604, ... and not in 1700, 1800, 1900.
        let mut date = (1600, 1, 1);
        let start = -11_676_096_000i64;
        for day in 0..146_097 * 2 {
            let time = UNIX_EPOCH - Duration::from_secs(start.unsigned_abs())
                + Duration::from_secs(day * 86_400);
            let want = format!("{:04}-{:02}-{:02}T00:00:00.000000Z", date.0, date.1, date.2);
            assert_eq!(rfc3339(time), want);
            let leap = date.0 % 4 == 0 && (date.0 % 100 != 0 || date.0 % 400 == 0);
            let length = match date.1 {
                2 if leap => 29,
                2 => 28,
                4 | 6 | 9 | 11 => 30,
                _ => 31,
            };
            date = if date.2 < length {
                (date.0, date.1, date.2 + 1)
            } else if date.1 < 12 {
                (date.0, date.1 + 1, 1)
            } else {
                (date.0 + 1, 1, 1)
            };
        }
        assert_eq!(date, (2400, 1, 1));
    }
}

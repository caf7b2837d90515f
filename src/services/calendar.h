// Calendar dates as day numbers: whole days since 1899-12-30 (day 0) in the proleptic Gregorian
// calendar, so 1900-01-01 is 2 and 2000-01-01 is 36526. A real day number adds the time of day
// as a fraction; it is held in double so that a start of 10:20:00 stays 10:20:00. Also the day
// of the year to month and day, the cosine start-up ramp, and dates written as one integer.
#pragma once

#include "services/clocks.h"  // DATE2JDAY

namespace tav {

// The date of a day number.
void JDAY2DATE(int jday, int& year, int& month, int& day);

// Date and time of day of a real day number, rounded to the nearest whole second first.
void JDAY2DATETIME(double jday, int& year, int& month, int& day, int& hour, int& minute, int& second);

// Real day number of a date and time of day.
void DATETIME2JDAY(int year, int month, int day, int hour, int minute, int second, double& jday);

// Month and day of a day of the year. Leap years here follow the "divisible by 4" rule alone, so
// 1900 and 2100 have a 29 February. A day below 1 or past the year's end stops the run.
void YEARDAY2DATE(int year, int yearday, int& month, int& day);

// Cosine ramp 0.5 - 0.5 cos(pi min(t, T) / T): 0 at t = 0, 1 from t = T on.
float COS_RAMP(float t, float T);

// A date written as one integer: below 10000 a year alone (form -1); otherwise, by its number of
// digits, MDDHH, MMDDHH, YMMDDHH, YYMMDDHH or YYYYMMDDHH (form 0). The short forms place the year
// in the 2000s; minute and second are 0.
void READ_DATE_INT(int date, int& year, int& month, int& day, int& hour, int& minute, int& second,
                   int& form);

}  // namespace tav

/*
 * Names the months of two calendars in English, Persian and Pashto and lines each set up in a
 * table of pointers. Code that has a month number reads the table and gets the text in all three
 * languages. The tables depend on the entries above them, and their order is the order of the
 * year.
 */
#pragma once

#include <array>

#include "localization/text.h"

// The Afghan names of the twelve solar Hijri months.
namespace quenvar::texts::calendar {

QUENVAR_TEXT(hamal, "Hamal", "حمل", "وری");
QUENVAR_TEXT(sawr, "Sawr", "ثور", "غویی");
QUENVAR_TEXT(jawza, "Jawza", "جوزا", "غبرګولی");
QUENVAR_TEXT(saratan, "Saratan", "سرطان", "چنګاښ");
QUENVAR_TEXT(asad, "Asad", "اسد", "زمری");
QUENVAR_TEXT(sunbula, "Sunbula", "سنبله", "وږی");
QUENVAR_TEXT(mizan, "Mizan", "میزان", "تله");
QUENVAR_TEXT(aqrab, "Aqrab", "عقرب", "لړم");
QUENVAR_TEXT(qaws, "Qaws", "قوس", "لیندۍ");
QUENVAR_TEXT(jadi, "Jadi", "جدی", "مرغومی");
QUENVAR_TEXT(dalw, "Dalw", "دلو", "سلواغه");
QUENVAR_TEXT(hut, "Hut", "حوت", "کب");

// The index is the month number less one: month 1 is Hamal at index 0, month 12 is Hut at index
// 11. A missing entry would leave a null pointer at the end.
inline constexpr std::array<const Text*, 12> kShamsiMonths{
    &hamal, &sawr, &jawza, &saratan, &asad, &sunbula, &mizan, &aqrab, &qaws, &jadi, &dalw, &hut};

}  // namespace quenvar::texts::calendar

// The Gregorian months as Afghanistan writes them (not the Iranian forms, and without an ezafe).
namespace quenvar::texts::gregorianMonths {

QUENVAR_TEXT(january, "January", "جنوری", "جنوري");
QUENVAR_TEXT(february, "February", "فبروری", "فبروري");
QUENVAR_TEXT(march, "March", "مارچ", "مارچ");
QUENVAR_TEXT(april, "April", "اپریل", "اپرېل");
QUENVAR_TEXT(may, "May", "می", "مۍ");
QUENVAR_TEXT(june, "June", "جون", "جون");
QUENVAR_TEXT(july, "July", "جولای", "جولای");
QUENVAR_TEXT(august, "August", "اگست", "اګست");
QUENVAR_TEXT(september, "September", "سپتمبر", "سپتمبر");
QUENVAR_TEXT(october, "October", "اکتوبر", "اکتوبر");
QUENVAR_TEXT(november, "November", "نومبر", "نومبر");
QUENVAR_TEXT(december, "December", "دسمبر", "دسمبر");

// Counts from zero like kShamsiMonths, so September, month 9, is at index 8. Two swapped entries
// would compile unnoticed.
inline constexpr std::array<const Text*, 12> kMonths{&january,   &february, &march,    &april,
                                                     &may,       &june,     &july,     &august,
                                                     &september, &october,  &november, &december};

}  // namespace quenvar::texts::gregorianMonths

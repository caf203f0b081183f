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

inline constexpr std::array<const Text*, 12> kShamsiMonths{
    &hamal, &sawr, &jawza, &saratan, &asad, &sunbula, &mizan, &aqrab, &qaws, &jadi, &dalw, &hut};

}  // namespace quenvar::texts::calendar

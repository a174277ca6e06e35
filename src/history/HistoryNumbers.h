#pragma once

// The marks and confirmations as the history keeps them: their numbers in the
// enums, read back with anything unknown (a later program's) taken as none.

#include "core/FlashRecord.h"
#include "core/ReadingMark.h"

inline TReadingMark readingMarkFromNumber(int value)
{
    switch (value) {
    case int(TReadingMark::Right):
        return TReadingMark::Right;
    case int(TReadingMark::Wrong):
        return TReadingMark::Wrong;
    default:
        return TReadingMark::None;
    }
}

inline TFlashConfirmation flashConfirmationFromNumber(int value)
{
    switch (value) {
    case int(TFlashConfirmation::DisplayServer):
        return TFlashConfirmation::DisplayServer;
    case int(TFlashConfirmation::Screen):
        return TFlashConfirmation::Screen;
    default:
        return TFlashConfirmation::None;
    }
}

/*
 * Sorts or shuffles the loaded word list and shows the active ordering in the menu. FSortOrder
 * holds 1 for alphabetical, 2 for length and 3 for random; other values leave the file's order.
 * The menu commands also go back to the first word, whereas applyActiveOrdering only reorders, for
 * a list that has just been read.
 */
#include "frmMain/TMainForm.h"

#include "core/StatusTexts.h"
#include "core/WordOrdering.h"
#include "ui_TMainForm.h"

void TMainForm::mnuSortedClick()
{
    runSortCommand(1, &TMainForm::SortAlphabetical);
}

void TMainForm::mnuLengthClick()
{
    runSortCommand(2, &TMainForm::SortByLength);
}

void TMainForm::runSortCommand(std::int32_t order, void (TMainForm::*sort)(TWordList &, bool))
{
    // The same ordering again turns its direction; another one starts ascending.
    FCurrentIndex = 0;
    // Must come before FSortOrder is set, or each command would look like a repeat. Length chosen
    // twice gives ascending, then descending; alphabetical after that starts ascending.
    FSortAsc = FSortOrder == order ? !FSortAsc : true;
    (this->*sort)(memFile, FSortAsc);
    FSortOrder = order;
    showOrderingApplied();
}

void TMainForm::mnuRandomizeClick()
{
    FCurrentIndex = 0;
    ShuffleWords(memFile);
    FSortOrder = 3;
    FSortAsc = true;
    showOrderingApplied();
}

void TMainForm::showOrderingApplied()
{
    UpdateSortMenuCaptions();
    ui->stbMain->setPanelText(status::kPositionPanel, status::positionText(1, FExerciseMaxCount));
}

// A random order is drawn afresh here, so an earlier shuffle is not brought back.
void TMainForm::applyActiveOrdering()
{
    switch (FSortOrder) {
    case 1:
        SortAlphabetical(memFile, FSortAsc);
        break;
    case 2:
        SortByLength(memFile, FSortAsc);
        break;
    case 3:
        ShuffleWords(memFile);
        break;
    default: // file order, also for values a hand-edited settings file may hold
        break;
    }
}

// The leading :: is needed in these three wrappers: without it the member's own name hides the
// free function.
void TMainForm::SortAlphabetical(TWordList &list, bool ascending)
{
    ::SortAlphabetical(list, ascending, programRandom());
}

void TMainForm::SortByLength(TWordList &list, bool ascending)
{
    ::SortByLength(list, ascending, programRandom());
}

void TMainForm::ShuffleWords(TWordList &list)
{
    ::ShuffleWords(list, programRandom());
}

// Sets all three captions, so the mark leaves the former ordering. Length descending gets "-" and
// a shuffled list "!".
void TMainForm::UpdateSortMenuCaptions()
{
    const QString marked = QStringLiteral("\t\t");
    const auto caption = [&](const char *plain, std::int32_t order, const QString &mark) {
        const QString text = QString::fromUtf8(plain);
        return FSortOrder == order ? text + marked + mark : text;
    };
    const QString direction = FSortAsc ? QStringLiteral("+") : QStringLiteral("-");
    ui->mnuSorted->setText(caption("&Alphabetische Reihenfolge", 1, direction));
    ui->mnuLength->setText(caption("Wort&länge Reihenfolge", 2, direction));
    ui->mnuRandomize->setText(caption("&Zufällige Reihenfolge", 3, QStringLiteral("!")));
}

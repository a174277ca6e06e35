#include "platform/FramePresenter.h"

#include "platform/PresentChannelLinux.h"

namespace platform {

using present::TPresentChannel;
using present::uploadImage;
using present::windowId;
using present::windowTakesImages;

namespace {

// Margin before a refresh within which a frame is aimed at the one after: the
// request must reach the server before the refresh it is meant for.
constexpr std::int64_t kTargetMarginMicroseconds = 1'500;
// How long the server may take to answer beyond the refreshes it was asked for.
constexpr std::int64_t kAnswerMicroseconds = 1'000'000;
// Assumed when the period is not known: a refresh of at most 50 ms.
constexpr std::int64_t kLongestRefreshMicroseconds = 50'000;
// Polling interval while a report is overdue or its time is not known.
constexpr std::int64_t kPollMicroseconds = 1'000;

} // namespace

struct TPresentedFlash::TData
{
    TPresentChannel *channel = nullptr;
    xcb_window_t window = 0;
    xcb_pixmap_t wordPixmap = 0;
    xcb_pixmap_t blankPixmap = 0;
    // The mark before the word and the mask after it; 0 when not shown.
    xcb_pixmap_t markPixmap = 0;
    xcb_pixmap_t maskPixmap = 0;
    std::int32_t markRefreshes = 0;
    std::int32_t maskRefreshes = 0;
    // One pixel, presented outside the window where it changes nothing: a present
    // for a refresh replaces one still waiting for that refresh, so this
    // withdraws it.
    xcb_pixmap_t nothingPixmap = 0;
    // One pixel that the word frame and the blank frame have alike, and where it
    // lies in the window: presented a few refreshes before the blank, it changes
    // nothing on the screen, whenever it comes, but wakes a compositor that has
    // gone idle over a long word, so that the blank reaches the screen with the
    // refresh the server reports for it.
    xcb_pixmap_t wakePixmap = 0;
    std::int16_t wakeX = 0;
    std::int16_t wakeY = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    double periodMS = 0;

    std::uint32_t wordSerial = 0;
    // The blanks handed over: the flash ends with the first of them the screen shows.
    std::vector<std::uint32_t> blankSerials;
    // The refresh the locked blank waits for, and its serial; 0 when none waits.
    std::uint64_t blankTarget = 0;
    std::uint32_t blankTargetSerial = 0;
    // The refresh the mark was aimed at; 0 when none.
    std::uint64_t markTarget = 0;
    // With a mask: the blank after it, its refresh and serial; 0 when none waits.
    std::uint64_t tailTarget = 0;
    std::uint32_t tailSerial = 0;
    std::int32_t refreshes = 0;
    bool wordSettled = false;
    bool cancelled = false;
    bool blankDrawn = false;
    std::int64_t deadline = 0;
    // When the screen's next report is expected; 0 when not known.
    std::int64_t wordDue = 0;
    std::int64_t blankDue = 0;
    std::int64_t tailDue = 0;
};

TPresentedFlash::TPresentedFlash(QWindow *window, const QRect &area, const QImage &wordFrame,
                                 const QImage &blankFrame, const QImage &markFrame,
                                 const QImage &maskFrame)
    : d(std::make_unique<TData>())
{
    d->channel = TPresentChannel::instance();
    d->window = windowId(window);
    std::uint8_t depth = 0;
    if (!d->channel || !d->window || area.isEmpty() ||
        !windowTakesImages(d->channel->connection(), d->window, depth))
        return;
    xcb_connection_t *connection = d->channel->connection();
    d->channel->watch(d->window);
    d->x = std::int16_t(area.x());
    d->y = std::int16_t(area.y());
    d->width = std::uint16_t(wordFrame.width());
    d->height = std::uint16_t(wordFrame.height());
    d->wordPixmap = uploadImage(connection, d->window, depth, wordFrame);
    d->blankPixmap = uploadImage(connection, d->window, depth, blankFrame);
    if (!markFrame.isNull())
        d->markPixmap = uploadImage(connection, d->window, depth, markFrame);
    if (!maskFrame.isNull())
        d->maskPixmap = uploadImage(connection, d->window, depth, maskFrame);
    d->nothingPixmap =
        uploadImage(connection, d->window, depth, QImage(1, 1, QImage::Format_RGB32));
    FComposited = d->channel->composited(d->window);
    // The wake pixel is the same in every frame, whichever is on the screen.
    const auto alike = [&](int column, int row) {
        const QRgb pixel = wordFrame.pixel(column, row);
        for (const QImage *frame : {&blankFrame, &markFrame, &maskFrame})
            if (!frame->isNull() && (row >= frame->height() || column >= frame->width() ||
                                     frame->pixel(column, row) != pixel))
                return false;
        return true;
    };
    if (FComposited)
        for (int row = 0; row < wordFrame.height() && !d->wakePixmap; ++row)
            for (int column = 0; column < wordFrame.width(); ++column)
                if (alike(column, row)) {
                    d->wakePixmap = uploadImage(connection, d->window, depth,
                                                wordFrame.copy(column, row, 1, 1));
                    d->wakeX = std::int16_t(area.x() + column);
                    d->wakeY = std::int16_t(area.y() + row);
                    break;
                }
}

TPresentedFlash::~TPresentedFlash()
{
    if (!isValid())
        return;
    if (!finished())
        cancel();
    // The reports not yet in are wanted no more; presents still waiting keep
    // their pixmaps in the server until they are done.
    d->channel->forget(d->wordSerial);
    for (const std::uint32_t serial : d->blankSerials)
        d->channel->forget(serial);
    if (d->tailSerial)
        d->channel->forget(d->tailSerial);
    xcb_connection_t *connection = d->channel->connection();
    xcb_free_pixmap(connection, d->wordPixmap);
    xcb_free_pixmap(connection, d->blankPixmap);
    for (const xcb_pixmap_t pixmap : {d->markPixmap, d->maskPixmap})
        if (pixmap)
            xcb_free_pixmap(connection, pixmap);
    xcb_free_pixmap(connection, d->nothingPixmap);
    if (d->wakePixmap)
        xcb_free_pixmap(connection, d->wakePixmap);
    xcb_flush(connection);
    d->channel->release(d->window);
}

bool TPresentedFlash::isValid() const
{
    return d->wordPixmap != 0;
}

void TPresentedFlash::present(std::uint32_t pixmap, std::uint32_t serial, std::uint64_t refresh,
                              bool offWindow)
{
    // No update region: a later present for the same refresh replaces this one.
    const std::int16_t x = offWindow ? -1 : d->x;
    const std::int16_t y = offWindow ? -1 : d->y;
    xcb_present_pixmap(d->channel->connection(), d->window, pixmap, serial, 0, 0, x, y, 0, 0, 0,
                       XCB_PRESENT_OPTION_NONE, refresh, 0, 0, 0, nullptr);
    if (!offWindow)
        d->channel->noteTarget(d->window, refresh);
}

void TPresentedFlash::wakeBefore(std::uint64_t after, std::uint64_t refresh)
{
    // A frame a few refreshes after the one before finds the compositor awake anyway.
    constexpr std::uint64_t kWakeRefreshes = 3;
    if (!d->wakePixmap || refresh < after + kWakeRefreshes + 2)
        return;
    xcb_present_pixmap(d->channel->connection(), d->window, d->wakePixmap, 0, 0, 0, d->wakeX,
                       d->wakeY, 0, 0, 0, XCB_PRESENT_OPTION_NONE, refresh - kWakeRefreshes, 0, 0,
                       0, nullptr);
}

void TPresentedFlash::setPartRefreshes(std::int32_t markRefreshes, std::int32_t maskRefreshes)
{
    if (!isValid() || d->wordSerial)
        return;
    d->markRefreshes = d->markPixmap ? std::max(markRefreshes, 0) : 0;
    d->maskRefreshes = d->maskPixmap ? std::max(maskRefreshes, 0) : 0;
}

std::uint32_t TPresentedFlash::endPixmap() const
{
    return d->maskRefreshes > 0 ? d->maskPixmap : d->blankPixmap;
}

void TPresentedFlash::presentBlankAfterMask(std::uint64_t endRefresh)
{
    if (d->maskRefreshes <= 0)
        return;
    d->tailTarget = endRefresh + std::uint64_t(d->maskRefreshes);
    d->tailSerial = presentExpected(d->blankPixmap, d->tailTarget);
    wakeBefore(endRefresh, d->tailTarget);
    d->tailDue = d->blankDue + std::int64_t(double(d->maskRefreshes) * d->periodMS * 1000.0);
}

bool TPresentedFlash::drawMaskNow()
{
    if (!isValid() || !d->maskPixmap)
        return false;
    xcb_connection_t *connection = d->channel->connection();
    const xcb_gcontext_t context = xcb_generate_id(connection);
    xcb_create_gc(connection, context, d->window, 0, nullptr);
    xcb_copy_area(connection, d->maskPixmap, d->window, context, 0, 0, d->x, d->y, d->width,
                  d->height);
    xcb_free_gc(connection, context);
    xcb_flush(connection);
    return true;
}

std::uint32_t TPresentedFlash::presentExpected(std::uint32_t pixmap, std::uint64_t refresh)
{
    const std::uint32_t serial = d->channel->expectReport();
    present(pixmap, serial, refresh);
    return serial;
}

void TPresentedFlash::withdraw(std::uint64_t refresh)
{
    present(d->nothingPixmap, 0, refresh, true);
}

void TPresentedFlash::withdrawBlank()
{
    if (d->tailTarget) {
        withdraw(d->tailTarget);
        d->channel->forget(d->tailSerial);
        d->tailTarget = 0;
        d->tailSerial = 0;
    }
    if (!d->blankTarget)
        return;
    withdraw(d->blankTarget);
    // Its report says "skipped" and is wanted no more.
    d->channel->forget(d->blankTargetSerial);
    std::erase(d->blankSerials, d->blankTargetSerial);
    d->blankTarget = 0;
    d->blankTargetSerial = 0;
}

void TPresentedFlash::showLocked(std::int32_t refreshes, double refreshPeriodMS)
{
    if (!isValid() || d->wordSerial)
        return;
    d->refreshes = std::max(refreshes, 1);
    d->periodMS = refreshPeriodMS;
    const std::optional<TFrameStamp> now = d->channel->currentRefresh(d->window);
    if (!now) {
        giveUp();
        return;
    }
    // The earliest refresh that the request can still reach in time, and after
    // every frame already handed over for this window.
    const double period = refreshPeriodMS * 1000.0;
    const std::int64_t clock = displayClockNow();
    std::uint64_t target = std::uint64_t(now->refresh) + 1;
    while (now->microseconds + std::int64_t(double(target - now->refresh) * period) - clock <
           kTargetMarginMicroseconds)
        ++target;
    target = std::max(target, d->channel->lastTarget(d->window) + 1);
    if (d->markRefreshes > 0) {
        // The word replaces the mark in the refresh after the mark's last.
        d->markTarget = target;
        present(d->markPixmap, 0, target);
        target += std::uint64_t(d->markRefreshes);
        wakeBefore(d->markTarget, target);
    }
    FWordTarget = std::int64_t(target);
    d->wordSerial = presentExpected(d->wordPixmap, target);
    d->blankTarget = target + std::uint64_t(d->refreshes);
    d->blankTargetSerial = presentExpected(endPixmap(), d->blankTarget);
    d->blankSerials.push_back(d->blankTargetSerial);
    wakeBefore(target, d->blankTarget);
    d->wordDue = now->microseconds + std::int64_t(double(target - now->refresh) * period);
    d->blankDue = d->wordDue + std::int64_t(double(d->refreshes) * period);
    presentBlankAfterMask(d->blankTarget);
    xcb_flush(d->channel->connection());
    d->deadline = (d->tailSerial ? d->tailDue : d->blankDue) + kAnswerMicroseconds;
}

void TPresentedFlash::showWord(double refreshPeriodMS)
{
    if (!isValid() || d->wordSerial)
        return;
    const std::optional<TFrameStamp> now = d->channel->currentRefresh(d->window);
    if (!now) {
        giveUp();
        return;
    }
    std::uint64_t target =
        std::max(std::uint64_t(now->refresh) + 1, d->channel->lastTarget(d->window) + 1);
    std::int64_t markLasts = 0;
    if (d->markRefreshes > 0 && refreshPeriodMS > 0) {
        // The word replaces the mark in the refresh after the mark's last.
        d->periodMS = refreshPeriodMS;
        d->markTarget = target;
        present(d->markPixmap, 0, target);
        target += std::uint64_t(d->markRefreshes);
        wakeBefore(d->markTarget, target);
        markLasts = std::int64_t(double(d->markRefreshes) * refreshPeriodMS * 1000.0);
        d->wordDue = now->microseconds +
                     std::int64_t(double(target - now->refresh) * refreshPeriodMS * 1000.0);
    }
    FWordTarget = std::int64_t(target);
    d->wordSerial = presentExpected(d->wordPixmap, target);
    xcb_flush(d->channel->connection());
    d->deadline = displayClockNow() + markLasts + kLongestRefreshMicroseconds + kAnswerMicroseconds;
}

void TPresentedFlash::showBlank()
{
    if (!isValid() || !d->wordSerial || finished())
        return;
    const std::optional<TFrameStamp> now = d->channel->currentRefresh(d->window);
    const std::uint64_t target =
        std::max(now ? std::uint64_t(now->refresh) + 1 : 0, d->channel->lastTarget(d->window) + 1);
    // The word goes without its mask.
    withdrawBlank();
    d->blankSerials.push_back(presentExpected(d->blankPixmap, target));
    xcb_flush(d->channel->connection());
    d->deadline = displayClockNow() + kLongestRefreshMicroseconds + kAnswerMicroseconds;
}

void TPresentedFlash::showBlankAfterWord(std::int32_t refreshes, double refreshPeriodMS)
{
    if (!isValid() || !d->wordSerial || finished() || !FWord.known() || d->blankTarget)
        return;
    d->refreshes = std::max(refreshes, 1);
    d->periodMS = refreshPeriodMS;
    aimBlank(std::uint64_t(FWord.refresh) + std::uint64_t(d->refreshes));
}

void TPresentedFlash::aimBlank(std::uint64_t refresh)
{
    const double period = d->periodMS * 1000.0;
    const auto dueAt = [&](std::uint64_t target) {
        return FWord.microseconds +
               std::int64_t(double(target - std::uint64_t(FWord.refresh)) * period);
    };
    // A refresh the request can no longer reach in time would take the blank
    // whenever the server gets to it: the next one that can be met is aimed at
    // instead, and the record counts the refreshes the screen showed.
    const std::int64_t clock = displayClockNow();
    std::uint64_t target = std::max(refresh, d->channel->lastTarget(d->window) + 1);
    while (dueAt(target) - clock < kTargetMarginMicroseconds)
        ++target;
    d->blankTarget = target;
    d->blankTargetSerial = presentExpected(endPixmap(), target);
    d->blankSerials.push_back(d->blankTargetSerial);
    wakeBefore(std::uint64_t(std::max<std::int64_t>(FWordTarget, 0)), target);
    d->blankDue = dueAt(target);
    presentBlankAfterMask(target);
    xcb_flush(d->channel->connection());
    d->deadline = (d->tailSerial ? d->tailDue : d->blankDue) + kAnswerMicroseconds;
}

void TPresentedFlash::reaimBlank()
{
    TPresentChannel &channel = *d->channel;
    // The blank's own report may be in already: then it was shown, and it is
    // what ended the word.
    if (const std::optional<TFrameStamp> blank = channel.take(d->blankTargetSerial)) {
        FBlank = *blank;
        return;
    }
    // A blank due within the margin may be carried out before its withdrawal
    // reaches the server: it stays, and the record counts the refreshes the
    // screen showed.
    const std::int64_t blankDue =
        FWord.microseconds +
        std::int64_t(double(d->blankTarget - std::uint64_t(FWord.refresh)) * d->periodMS * 1000.0);
    if (blankDue - displayClockNow() < kTargetMarginMicroseconds)
        return;
    withdrawBlank();
    // The blank after the mask was the latest frame handed over; withdrawn, it
    // must not hold back the mask that now follows the word.
    if (d->maskRefreshes > 0)
        d->channel->resetTarget(d->window, std::uint64_t(FWord.refresh));
    aimBlank(std::uint64_t(FWord.refresh) + std::uint64_t(d->refreshes));
}

void TPresentedFlash::blankDrawn()
{
    if (isValid() && d->wordSettled)
        d->blankDrawn = true;
}

void TPresentedFlash::cancel()
{
    if (!isValid() || !d->wordSerial || finished() || d->cancelled)
        return;
    d->cancelled = true;
    const std::optional<TFrameStamp> now = d->channel->currentRefresh(d->window);
    if (!now) {
        giveUp();
        return;
    }
    const std::uint64_t next = std::uint64_t(now->refresh) + 1;
    // What waits for a later refresh than the next is withdrawn; what waits for
    // the next one is replaced by the blank frame below.
    if (!d->wordSettled && FWordTarget > std::int64_t(next))
        withdraw(std::uint64_t(FWordTarget));
    if (d->markTarget > next)
        withdraw(d->markTarget);
    if (d->blankTarget > next) {
        withdrawBlank();
    } else if (d->tailTarget) {
        // The mask, if it comes at the next refresh, gives way to the blank there.
        if (d->tailTarget > next)
            withdraw(d->tailTarget);
        d->channel->forget(d->tailSerial);
        d->tailTarget = 0;
        d->tailSerial = 0;
    }
    d->blankTarget = 0;
    d->blankTargetSerial = 0;
    d->channel->resetTarget(d->window, next);
    d->blankSerials.push_back(presentExpected(d->blankPixmap, next));
    xcb_flush(d->channel->connection());
    d->blankDue = 0;
    d->deadline = displayClockNow() + kLongestRefreshMicroseconds + kAnswerMicroseconds;
}

void TPresentedFlash::poll()
{
    if (!isValid() || !d->wordSerial || finished())
        return;
    TPresentChannel &channel = *d->channel;
    if (!d->wordSettled)
        if (const std::optional<TFrameStamp> word = channel.take(d->wordSerial)) {
            d->wordSettled = true;
            if (!word->skipped)
                FWord = *word;
            // A word the server showed later than aimed at would lose refreshes to a
            // blank frame that keeps its own: that one goes, and the blank follows
            // the word by the planned refreshes.
            if (FWord.known() && d->blankTarget && FWord.refresh > FWordTarget &&
                std::uint64_t(FWord.refresh) < d->blankTarget)
                reaimBlank();
        }
    for (const std::uint32_t serial : d->blankSerials)
        if (const std::optional<TFrameStamp> blank = channel.take(serial)) {
            // A blank that another flash's frame replaced (its frames cover this
            // word's place too) ended the word all the same, at that refresh.
            if (!FBlank.known())
                FBlank = *blank;
        }
    if (FBlank.known()) {
        // The word is gone; whatever else was handed over is wanted no more.
        for (const std::uint32_t serial : d->blankSerials)
            channel.forget(serial);
        d->blankSerials.clear();
        if (!d->wordSettled) {
            channel.forget(d->wordSerial);
            d->wordSettled = true;
        }
        d->blankTarget = 0;
        // A mask stays its refreshes; the flash ends with the blank after it. A
        // report that does not come is waited for no longer than any other, and
        // changes nothing of what the word showed.
        if (d->tailSerial && (channel.take(d->tailSerial) || displayClockNow() > d->deadline)) {
            channel.forget(d->tailSerial);
            d->tailSerial = 0;
            d->tailTarget = 0;
        }
        return;
    }
    // The server is given up on only while an answer is awaited, counted from
    // when it is due: a word the counter times waits for no answer meanwhile,
    // however long its display time.
    const bool awaiting = !d->wordSettled || !d->blankSerials.empty();
    if (awaiting && displayClockNow() > d->deadline)
        giveUp();
}

void TPresentedFlash::giveUp()
{
    // The server does not answer (a hidden window may never be shown): what it
    // still holds for later refreshes is withdrawn, the blank comes next, and
    // what was shown stays unknown.
    FGivenUp = true;
    if (d->wordSerial && !d->cancelled) {
        if (!d->wordSettled && FWordTarget > 0)
            withdraw(std::uint64_t(FWordTarget));
        if (!d->wordSettled && d->markTarget > 0)
            withdraw(d->markTarget);
        withdrawBlank();
        present(d->blankPixmap, 0, 0);
        xcb_flush(d->channel->connection());
    }
    d->blankTarget = 0;
    d->wordSettled = true;
    d->channel->forget(d->wordSerial);
    for (const std::uint32_t serial : d->blankSerials)
        d->channel->forget(serial);
    d->blankSerials.clear();
    if (d->tailSerial)
        d->channel->forget(d->tailSerial);
    d->tailSerial = 0;
    d->tailTarget = 0;
}

bool TPresentedFlash::wordSettled() const
{
    return !isValid() || FGivenUp || d->wordSettled;
}

bool TPresentedFlash::finished() const
{
    return !isValid() || !d->wordSerial || FGivenUp || (FBlank.known() && !d->tailSerial) ||
           d->blankDrawn;
}

std::int64_t TPresentedFlash::nextReportDue() const
{
    const std::int64_t now = displayClockNow();
    const std::int64_t due = !d->wordSettled   ? d->wordDue
                             : !FBlank.known() ? d->blankDue
                                               : d->tailDue;
    // A little after the refresh: the report follows it.
    return due > now ? due + 200 : now + kPollMicroseconds;
}

} // namespace platform

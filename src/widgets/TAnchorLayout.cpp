/*
 * Repositions child widgets whenever their parent is resized. Children are added first, then
 * capture() records their distances, and from then on the event filter runs apply() on each
 * resize.
 */
#include "widgets/TAnchorLayout.h"

#include <QEvent>

TAnchorLayout::TAnchorLayout(QWidget *parent) : QObject(parent), FParent(parent)
{
    parent->installEventFilter(this);
}

void TAnchorLayout::add(QWidget *child, Anchors anchors)
{
    FEntries.push_back(Entry{child, anchors});
}

void TAnchorLayout::capture(const QSize &parentSize)
{
    for (Entry &entry : FEntries) {
        // The pointer is null once the child has been destroyed.
        if (!entry.widget)
            continue;
        const QRect geometry = entry.widget->geometry();
        entry.rightDistance = parentSize.width() - (geometry.x() + geometry.width());
        entry.bottomDistance = parentSize.height() - (geometry.y() + geometry.height());
    }
}

void TAnchorLayout::apply()
{
    for (const Entry &entry : FEntries) {
        if (!entry.widget)
            continue;
        QRect geometry = entry.widget->geometry();
        const int right = FParent->width() - entry.rightDistance;
        const int bottom = FParent->height() - entry.bottomDistance;
        // QRect::right() is x + width - 1, hence the -1. In a parent 400 wide, a child at x 10
        // with width 100 has distance 290; at parent width 500, right becomes 210, so it stretches
        // to width 200 or moves to x 110.
        if (entry.anchors.testFlag(Right)) {
            if (entry.anchors.testFlag(Left))
                geometry.setRight(right - 1);
            else
                geometry.moveRight(right - 1);
        }
        if (entry.anchors.testFlag(Bottom)) {
            if (entry.anchors.testFlag(Top))
                geometry.setBottom(bottom - 1);
            else
                geometry.moveBottom(bottom - 1);
        }
        entry.widget->setGeometry(geometry);
    }
}

bool TAnchorLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FParent && event->type() == QEvent::Resize)
        apply();
    return QObject::eventFilter(watched, event);
}

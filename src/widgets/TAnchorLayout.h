#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

// Keeps child widgets at fixed distances from the edges of their parent they are
// anchored to: anchored to both opposite edges a child stretches, anchored to the
// right or bottom edge alone it moves. The distances are taken by capture(), for
// a given size of the parent (a hidden parent may not have its final size yet).
class TAnchorLayout : public QObject
{
    Q_OBJECT

public:
    enum Anchor
    {
        Left = 1,
        Top = 2,
        Right = 4,
        Bottom = 8
    };
    Q_DECLARE_FLAGS(Anchors, Anchor)

    explicit TAnchorLayout(QWidget *parent);

    void add(QWidget *child, Anchors anchors);
    // Takes the distances of every child to the edges of a parent of that size.
    void capture(const QSize &parentSize);
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        Anchors anchors;
        int rightDistance = 0;
        int bottomDistance = 0;
    };

    QWidget *FParent;
    std::vector<Entry> FEntries;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TAnchorLayout::Anchors)

#pragma once

#include "core/FlashRecord.h"

#include <QAbstractTableModel>
#include <QLocale>

// The record of flashes as a table, one row per flash, oldest first. It shows
// the record as it was when the model was made: the window that uses it is modal,
// so no flash can add to the record meanwhile. Cells are made when the view asks
// for them, so a record of 100,000 flashes opens at once.
class TFlashRecordModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TFlashRecordModel(const TFlashRecord &record, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const TFlashRecord &FRecord;
    int FRows;
    QLocale FLocale{QLocale::German, QLocale::Germany};
};

/*
 * Feeds a table view from a flash record that is referred to, not copied, so the record must
 * outlive the model. The row count is taken once in the constructor; data() then makes a cell's
 * text or alignment when the view asks for it, and headerData() supplies the column titles.
 */
#include "frmFlashRecord/TFlashRecordModel.h"

#include "core/FlashRecordText.h"

TFlashRecordModel::TFlashRecordModel(const TFlashRecord &record, QObject *parent)
    : QAbstractTableModel(parent), FRecord(record), FRows(static_cast<int>(record.size()))
{
}

int TFlashRecordModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children, so a valid parent gets 0, as Qt expects of a table model.
    return parent.isValid() ? 0 : FRows;
}

int TFlashRecordModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kRecordColumnCount;
}

QVariant TFlashRecordModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= FRows)
        return {};
    if (role == Qt::DisplayRole)
        return flashRecordCellText(FRecord.at(index.row()), index.column(), FLocale);
    if (role == Qt::TextAlignmentRole) {
        // A column not listed here counts as a number and is aligned right, a newly added one too.
        const bool number =
            index.column() != kRecordWordColumn && index.column() != kRecordCutShortColumn &&
            index.column() != kRecordTimingColumn && index.column() != kRecordPriorityColumn &&
            index.column() != kRecordMarkColumn && index.column() != kRecordDidNotFitColumn &&
            index.column() != kRecordSyllablesColumn;
        return static_cast<int>(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

QVariant TFlashRecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return flashRecordColumnTitle(section);
    // The rows are numbered from 1, the oldest flash first.
    return QAbstractTableModel::headerData(section, orientation, role);
}

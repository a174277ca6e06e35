#include "frmFlashRecord/TFlashRecordForm.h"

#include "core/FlashRecord.h"
#include "core/FlashRecordText.h"
#include "frmFlashRecord/TFlashRecordModel.h"
#include "widgets/SaveChosenFile.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/TPrompter.h"

#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString countText(const TFlashRecord &record)
{
    const QLocale locale(QLocale::German, QLocale::Germany);
    if (record.isEmpty())
        return QStringLiteral("In diesem Programmlauf wurde noch kein Wort angezeigt.");
    return QStringLiteral("Angezeigte Wörter in diesem Programmlauf: %1 (das neueste zuletzt; "
                          "aufbewahrt werden die letzten %2).")
        .arg(locale.toString(record.size()), locale.toString(record.maxEntries()));
}

// One sentence for each way of measuring that the record holds flashes of; for
// an empty record, none.
QString measurementText(const TFlashRecord &record)
{
    // Which of the few kinds occur, in the order they first occur.
    QList<std::pair<bool, TFlashConfirmation>> kinds;
    for (qsizetype row = 0; row < record.size(); ++row) {
        const TFlashRecordEntry &entry = record.at(row);
        const std::pair kind(entry.frameLocked, entry.confirmedBy);
        if (!kinds.contains(kind))
            kinds << kind;
    }
    QStringList sentences;
    for (const auto &[frameLocked, confirmedBy] : kinds) {
        const QString sentence = flashTimingDescription(frameLocked, confirmedBy);
        if (!sentences.contains(sentence))
            sentences << sentence;
    }
    return sentences.join(QStringLiteral("\n"));
}

} // namespace

TFlashRecordForm::TFlashRecordForm(const TFlashRecord &record, TPrompter &prompter, QWidget *parent)
    : QDialog(parent), FRecord(record), FPrompter(prompter)
{
    setObjectName(QStringLiteral("TFlashRecordForm"));
    setWindowTitle(QStringLiteral("Anzeigeprotokoll"));
    setSizeGripEnabled(true);

    lblCount = new QLabel(countText(record), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    FModel = new TFlashRecordModel(record, this);
    grdRecord = new QTableView(this);
    grdRecord->setObjectName(QStringLiteral("grdRecord"));
    grdRecord->setModel(FModel);
    grdRecord->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdRecord->setWordWrap(false);
    grdRecord->setTextElideMode(Qt::ElideMiddle);
    QHeaderView *columns = grdRecord->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(kRecordWordColumn, QHeaderView::Stretch);
    // Frame counts come only from the refresh-locked timing.
    const bool frames = record.hasFrameCounts();
    grdRecord->setColumnHidden(kRecordFramesPlannedColumn, !frames);
    grdRecord->setColumnHidden(kRecordFramesShownColumn, !frames);
    // Every row is as high as the font: the view never measures the rows one by one.
    grdRecord->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdRecord->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    grdRecord->scrollToBottom();

    lblMeasurement = new QLabel(measurementText(record), this);
    lblMeasurement->setObjectName(QStringLiteral("lblMeasurement"));
    lblMeasurement->setWordWrap(true);

    btnSave = new QPushButton(QStringLiteral("Speichern…"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setEnabled(!record.isEmpty());
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, &TFlashRecordForm::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSave);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblCount);
    layout->addWidget(grdRecord, 1);
    layout->addWidget(lblMeasurement);
    layout->addLayout(buttons);

    dlgSave = makeSaveFileDialog(
        this, QStringLiteral("Anzeigeprotokoll speichern"), QStringLiteral("CSV-Dateien (*.csv)"),
        QStringLiteral("csv"),
        QStringLiteral("Anzeigeprotokoll %1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));

    // Once, here: the window keeps its size while it is open.
    resize(openingSize());
}

QSize TFlashRecordForm::openingSize() const
{
    // Each column as wide as the table makes it: its title or its widest cell,
    // whichever is wider (the word column at least so); the view measures at
    // most a thousand rows.
    const QHeaderView *columns = grdRecord->horizontalHeader();
    const QAbstractItemView *cells = grdRecord;
    int tableWidth = 2 * grdRecord->frameWidth() + grdRecord->verticalHeader()->sizeHint().width() +
                     grdRecord->verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < kRecordColumnCount; ++column) {
        if (!grdRecord->isColumnHidden(column))
            tableWidth +=
                std::max(columns->sectionSizeHint(column), cells->sizeHintForColumn(column));
    }
    const QMargins margins = layout()->contentsMargins();
    QSize size(std::max(tableWidth + margins.left() + margins.right(), kMinimumWidth),
               kOpeningHeight);
    // No wider or higher than the screen, with room for the window's frame.
    if (const QScreen *shownOn = screen()) {
        const QRect available = shownOn->availableGeometry();
        size = size.boundedTo(QSize(available.width() * 19 / 20, available.height() * 19 / 20));
    }
    return size;
}

TFlashRecordForm::~TFlashRecordForm() = default;

void TFlashRecordForm::btnSaveClick()
{
    saveChosenFile(FPrompter, this, *dlgSave, QStringLiteral("Anzeigeprotokoll speichern"),
                   QStringLiteral("Das Anzeigeprotokoll"),
                   [this] { return std::optional<QByteArray>(flashRecordCsv(FRecord)); });
}

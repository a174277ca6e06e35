/*
 * Shows one reader's sessions at a time, read from the history store into FSessions, from which
 * the table, the chart and the summary line are all built. The constructor makes the widgets and
 * file dialogs, loads the readers and calls showReader(), which later runs again whenever another
 * reader is picked. The buttons work on the selected session or on the current reader and fetch
 * the flashes from the store only when clicked. Each read is followed by a look at the store's
 * status: failures are remembered while the window is being made and shown as messages afterwards.
 */
#include "frmHistory/THistoryForm.h"

#include "frmEvaluation/TEvaluationChart.h"
#include "frmEvaluation/TEvaluationForm.h"
#include "frmHistory/THistoryChart.h"
#include "frmHistory/THistoryReportForm.h"
#include "history/HistoryReport.h"
#include "history/HistoryText.h"
#include "widgets/SaveChosenFile.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/TPrompter.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDate>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Made on the first call and shared from then on. With it 1234 is written as "1.234", whatever the
// system's language.
const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString columnTitle(int column)
{
    switch (column) {
    case THistoryForm::kDateColumn:
        return QStringLiteral("Datum");
    case THistoryForm::kListColumn:
        return QStringLiteral("Liste");
    case THistoryForm::kWordsColumn:
        return QStringLiteral("Wörter");
    case THistoryForm::kShareRightColumn:
        return QStringLiteral("Anteil richtig");
    case THistoryForm::kThresholdColumn:
        return QStringLiteral("Schwelle (ms)");
    case THistoryForm::kStartTimeColumn:
        return QStringLiteral("Anzeigedauer zu Beginn (ms)");
    case THistoryForm::kEndTimeColumn:
        return QStringLiteral("Anzeigedauer am Ende (ms)");
    default:
        return QString();
    }
}

// Must handle the same columns as columnTitle(): a column missing from either switch appears with
// an empty cell or an empty title.
QString cellText(const THistorySession &session, int column)
{
    switch (column) {
    case THistoryForm::kDateColumn:
        return german().toString(session.start, QStringLiteral("dd.MM.yyyy HH:mm"));
    case THistoryForm::kListColumn:
        return session.listFile;
    case THistoryForm::kWordsColumn:
        return german().toString(qlonglong(session.shown));
    case THistoryForm::kShareRightColumn:
        return sessionShareRightText(session);
    case THistoryForm::kThresholdColumn:
        return sessionThresholdText(session);
    case THistoryForm::kStartTimeColumn:
        return german().toString(session.displayTimeAtStartMS);
    case THistoryForm::kEndTimeColumn:
        // A session without words yet has no time at its end.
        return session.displayTimeAtEndMS > 0 ? german().toString(session.displayTimeAtEndMS)
                                              : QStringLiteral("–");
    default:
        return QString();
    }
}

// A name as a part of a file name: no folder separators or other characters
// that file systems refuse.
QString fileNamePart(const QString &name)
{
    // Each refused character, control characters included, becomes one underscore: "A/B: C" turns
    // into "A_B_ C".
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString part = name;
    part.replace(refused, QStringLiteral("_"));
    // Keeps a long name from making the file name too long; the date and the ending are added
    // after the cut and so are not lost.
    return part.left(60);
}

} // namespace

THistoryForm::THistoryForm(THistoryStore &store, const QString &readerId, TPrompter &prompter,
                           std::function<int(QDialog &)> execDialog, QWidget *parent)
    : QDialog(parent), FStore(store), FPrompter(prompter), FExecDialog(std::move(execDialog))
{
    setObjectName(QStringLiteral("THistoryForm"));
    setWindowTitle(QStringLiteral("Verlauf"));
    setSizeGripEnabled(true);
    resize(960, 720);

    cmbReader = new QComboBox(this);
    cmbReader->setObjectName(QStringLiteral("cmbReader"));
    cmbReader->setMinimumContentsLength(24);
    auto *readerLabel = new QLabel(QStringLiteral("&Leser:"), this);
    readerLabel->setBuddy(cmbReader);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));

    chtHistory = new QChartView(this);
    chtHistory->setObjectName(QStringLiteral("chtHistory"));
    chtHistory->setRenderHint(QPainter::Antialiasing);
    chtHistory->setMinimumHeight(280);

    grdSessions = new QTableWidget(this);
    grdSessions->setObjectName(QStringLiteral("grdSessions"));
    grdSessions->setColumnCount(kColumnCount);
    QStringList titles;
    for (int column = 0; column < kColumnCount; ++column)
        titles << columnTitle(column);
    grdSessions->setHorizontalHeaderLabels(titles);
    grdSessions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSessions->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSessions->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSessions->verticalHeader()->hide();
    // Sets the mode for all columns, so the exception for the list column has to follow it.
    grdSessions->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdSessions->horizontalHeader()->setSectionResizeMode(kListColumn, QHeaderView::Stretch);

    btnEvaluation = new QPushButton(QStringLiteral("&Auswertung…"), this);
    btnEvaluation->setObjectName(QStringLiteral("btnEvaluation"));
    btnSaveImage = new QPushButton(QStringLiteral("&Bild speichern…"), this);
    btnSaveImage->setObjectName(QStringLiteral("btnSaveImage"));
    btnSaveData = new QPushButton(QStringLiteral("&Daten speichern…"), this);
    btnSaveData->setObjectName(QStringLiteral("btnSaveData"));
    btnReport = new QPushButton(QStringLiteral("Be&richt…"), this);
    btnReport->setObjectName(QStringLiteral("btnReport"));
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnEvaluation, &QPushButton::clicked, this, &THistoryForm::btnEvaluationClick);
    connect(btnSaveImage, &QPushButton::clicked, this, &THistoryForm::btnSaveImageClick);
    connect(btnSaveData, &QPushButton::clicked, this, &THistoryForm::btnSaveDataClick);
    connect(btnReport, &QPushButton::clicked, this, &THistoryForm::btnReportClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // The evaluation button depends on the selection, so it is updated with every change of it.
    connect(grdSessions, &QTableWidget::itemSelectionChanged, this, &THistoryForm::updateButtons);
    // A double click does not pass through the button and arrives even when that is disabled;
    // btnEvaluationClick() therefore checks the selection itself.
    connect(grdSessions, &QTableWidget::cellDoubleClicked, this, &THistoryForm::btnEvaluationClick);

    auto *top = new QHBoxLayout;
    top->addWidget(readerLabel);
    top->addWidget(cmbReader);
    top->addSpacing(12);
    top->addWidget(lblSummary, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnEvaluation);
    buttons->addWidget(btnSaveImage);
    buttons->addWidget(btnSaveData);
    buttons->addWidget(btnReport);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(chtHistory, 3);
    layout->addWidget(grdSessions, 2);
    layout->addLayout(buttons);

    // Both dialogs have to exist before showReader() runs below, as it puts the reader's name into
    // the file name of dlgSaveData.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    dlgSaveImage = makeSaveFileDialog(this, QStringLiteral("Bild speichern"),
                                      QStringLiteral("PNG-Bilder (*.png)"), QStringLiteral("png"),
                                      QStringLiteral("Verlauf %1.png").arg(today));
    dlgSaveImage->setObjectName(QStringLiteral("dlgSaveImage"));
    dlgSaveData = makeSaveFileDialog(this, QStringLiteral("Daten speichern"),
                                     QStringLiteral("CSV-Dateien (*.csv)"), QStringLiteral("csv"),
                                     QStringLiteral("Verlauf %1.csv").arg(today));
    dlgSaveData->setObjectName(QStringLiteral("dlgSaveData"));

    FReaders = FStore.readers();
    readSucceeded(QStringLiteral("Die Leser"));
    // -1 without readers; otherwise the first reader, unless readerId is found in the loop. An
    // empty or unknown readerId thus shows the first.
    int shown = FReaders.empty() ? -1 : 0;
    for (int index = 0; index < int(FReaders.size()); ++index) {
        cmbReader->addItem(FReaders[std::size_t(index)].name);
        if (FReaders[std::size_t(index)].id == readerId)
            shown = index;
    }
    cmbReader->setCurrentIndex(shown);
    // Connected only after the box is filled and set, as adding the first item and setting the
    // index would each cause a read. The direct call below also covers the case where the index
    // does not change, or is -1.
    connect(cmbReader, &QComboBox::currentIndexChanged, this, &THistoryForm::showReader);
    showReader(shown);
    // From here on readSucceeded() shows failures as messages instead of storing them.
    FMade = true;
}

THistoryForm::~THistoryForm() = default;

// Looks at the store's present status, so it has to be called right after the read it is about,
// before another one can change that status. The text is German and begins with what, which must
// be a plural such as "Die Leser".
bool THistoryForm::readSucceeded(const QString &what)
{
    if (FStore.status().state == THistoryStatus::TState::Ready)
        return true;
    const QString text = QStringLiteral("%1 ließen sich nicht aus der Verlaufsdatenbank lesen. %2")
                             .arg(what, FStore.status().message);
    // While the window is being made only the first failure is kept: if reading the readers fails,
    // a later failure with the sessions does not replace it.
    if (!FMade) {
        if (FReadError.isEmpty())
            FReadError = text;
    } else {
        FPrompter.showMessage(this, TPrompter::Icon::Error, windowTitle(), text);
    }
    return false;
}

void THistoryForm::showReader(int index)
{
    FSessions.clear();
    // An index outside the list, such as -1 for an empty box, gives no reader; the table and the
    // chart are then emptied rather than left with old sessions.
    const THistoryReader *reader =
        index >= 0 && index < int(FReaders.size()) ? &FReaders[std::size_t(index)] : nullptr;
    if (reader) {
        // A session that never ended is counted from its flashes.
        FSessions = countedReaderSessions(FStore, reader->id);
        // The result is not needed: the window is filled from FSessions either way, and the call
        // only reports a failure.
        readSucceeded(QStringLiteral("Die Sitzungen"));
    }
    fillTable();
    // The view gives up the chart it had.
    QChart *previous = chtHistory->chart();
    // The old chart is fetched before the change and deleted after it, because setChart() takes
    // over the new chart but leaves the previous one to the caller. Without the delete, each
    // change of reader would leave a chart behind.
    chtHistory->setChart(makeHistoryChart(FSessions));
    delete previous;
    if (!reader)
        lblSummary->setText(QStringLiteral("Es ist noch kein Leser angelegt."));
    else if (FSessions.empty())
        lblSummary->setText(QStringLiteral("Noch keine Sitzung."));
    else
        lblSummary->setText(
            QStringLiteral("%1 %2, vom %3 bis zum %4")
                .arg(
                    german().toString(qlonglong(FSessions.size())),
                    FSessions.size() == 1 ? QStringLiteral("Sitzung") : QStringLiteral("Sitzungen"),
                    german().toString(FSessions.front().start.date(), QStringLiteral("dd.MM.yyyy")),
                    german().toString(FSessions.back().start.date(),
                                      QStringLiteral("dd.MM.yyyy"))));
    // Proposes a new file name for each reader; without one the name from the constructor stays.
    if (reader)
        dlgSaveData->selectFile(
            QStringLiteral("Verlauf %1 %2.csv")
                .arg(fileNamePart(reader->name), QDate::currentDate().toString(Qt::ISODate)));
    // Image, data and report need at least one session; the evaluation needs a selected one, which
    // updateButtons() sees to.
    btnSaveImage->setEnabled(!FSessions.empty());
    btnSaveData->setEnabled(!FSessions.empty());
    btnReport->setEnabled(!FSessions.empty());
    updateButtons();
}

void THistoryForm::fillTable()
{
    grdSessions->clearContents();
    const int rows = int(FSessions.size());
    grdSessions->setRowCount(rows);
    // The newest session on top.
    for (int row = 0; row < rows; ++row) {
        // FSessions is sorted oldest first, so the rows run backwards through it: with 5 sessions
        // row 0 shows index 4 and row 4 shows index 0. selectedSession() undoes this, and the two
        // must be changed together.
        const THistorySession &session = FSessions[std::size_t(rows - 1 - row)];
        for (int column = 0; column < kColumnCount; ++column) {
            auto *item = new QTableWidgetItem(cellText(session, column));
            if (column != kDateColumn && column != kListColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes it when it is replaced or cleared.
            grdSessions->setItem(row, column, item);
        }
    }
}

int THistoryForm::selectedSession() const
{
    // A selected row yields an item for each of its columns; they all share the row, so the first
    // is enough.
    const QList<QTableWidgetItem *> items = grdSessions->selectedItems();
    if (items.isEmpty())
        return -1;
    // With 5 sessions, row 0 gives 5 - 1 - 0 = 4, the newest. The result is an index into
    // FSessions, not a table row.
    return int(FSessions.size()) - 1 - items.front()->row();
}

void THistoryForm::updateButtons()
{
    btnEvaluation->setEnabled(selectedSession() >= 0);
}

void THistoryForm::btnEvaluationClick()
{
    const int index = selectedSession();
    if (index < 0)
        return;
    const THistorySession &session = FSessions[std::size_t(index)];
    // The flashes are read anew for each evaluation; if that fails, the message has been shown and
    // no window opens.
    const std::vector<THistoryFlash> flashes = FStore.flashes(session.id);
    if (!readSucceeded(QStringLiteral("Die Wörter der Sitzung")))
        return;
    // Declared before the dialog, so that it is still there when the dialog is destroyed.
    const TExercise exercise = exerciseOfSession(session, flashes);
    TEvaluationForm dialog(exercise, FPrompter, this);
    dialog.setWindowTitle(
        QStringLiteral("Auswertung: %1, %2")
            .arg(cmbReader->currentText(),
                 german().toString(session.start, QStringLiteral("dd.MM.yyyy HH:mm"))));
    // An empty std::function must not be called, hence the check; a given one takes the place of
    // exec().
    if (FExecDialog)
        FExecDialog(dialog);
    else
        dialog.exec();
}

void THistoryForm::btnSaveImageClick()
{
    // The chart view itself is what gets saved, as it stands in the window, without the table or
    // the summary.
    saveWidgetImage(FPrompter, this, *dlgSaveImage, *chtHistory,
                    QStringLiteral("Das Bild des Verlaufs"));
}

void THistoryForm::btnSaveDataClick()
{
    const int index = cmbReader->currentIndex();
    if (index < 0 || index >= int(FReaders.size()))
        return;
    // The id is copied into the function below, which therefore does not depend on FReaders or on
    // the box.
    const QString readerId = FReaders[std::size_t(index)].id;
    saveChosenFile(
        FPrompter, this, *dlgSaveData, QStringLiteral("Daten speichern"),
        QStringLiteral("Der Verlauf"),
        [this, readerId]() -> std::optional<QByteArray> {
            // Covers all of the reader's sessions, whichever row is selected. No value is returned
            // when the store is not ready, so a failed read is told apart from a reader without
            // words; the text for that case is the last argument, and readSucceeded() is not used.
            const std::vector<THistoryFlash> flashes = FStore.readerFlashes(readerId);
            if (FStore.status().state != THistoryStatus::TState::Ready)
                return std::nullopt;
            return historyFlashesCsv(flashes);
        },
        QStringLiteral("Die Wörter ließen sich nicht aus der Verlaufsdatenbank lesen."));
}

void THistoryForm::btnReportClick()
{
    const int index = cmbReader->currentIndex();
    if (index < 0 || index >= int(FReaders.size()))
        return;
    // FReportNames points to the window's own names until setReportNames() is called. Names set
    // there belong to the caller and must exist for as long as this window can open a report.
    THistoryReportForm dialog(FStore, FReaders[std::size_t(index)], FSessions, *FReportNames,
                              FPrompter, FExecDialog, this);
    if (FExecDialog)
        FExecDialog(dialog);
    else
        dialog.exec();
}

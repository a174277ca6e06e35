/*
 * Builds the whole evaluation dialog in its constructor from one exercise and keeps no reference
 * to that exercise, so the window shows the state at the moment it was opened. The constructor
 * creates the chart, summary and table, has the two fill methods put the numbers in, then arranges
 * everything and prepares the save dialog. After that the save button reuses this dialog and the
 * chart view. The prompter is held by reference and must outlive the window. Numbers are written
 * the German way whatever the system's locale.
 */
#include "frmEvaluation/TEvaluationForm.h"

#include "core/Exercise.h"
#include "frmEvaluation/TEvaluationChart.h"
#include "widgets/SaveChosenFile.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/TPrompter.h"

#include <QChartView>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <iterator>

namespace {

const QLocale &german()
{
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

// No share is available while nothing can be rated, and a text says so instead of a misleading 0
// %. Otherwise the fraction is rounded to a whole percentage: 0.714 becomes "71 %". Only %1 is a
// place marker; the percent sign after it stays as text.
QString shareText(const TExerciseCounts &counts)
{
    const std::optional<double> share = counts.shareRight();
    if (!share)
        return QStringLiteral("– (noch kein Wort bewertet)");
    return QStringLiteral("%1 % der bewerteten Wörter")
        .arg(german().toString(*share * 100, 'f', 0));
}

// Gives the threshold with its explanation, or, while there is none, how many reversals have been
// reached out of those needed. In the first case arg() applies to the literal alone, before the
// texts are joined.
QString thresholdText(const TExercise &exercise)
{
    if (const std::optional<double> threshold = exercise.thresholdMS())
        return millisecondsText(*threshold) +
               QStringLiteral(" (Mittel der Anzeigedauer an den letzten %1 Umkehrpunkten)")
                   .arg(staircase::kThresholdReversals);
    return QStringLiteral("noch nicht bestimmbar (%1 von %2 Umkehrpunkten)")
        .arg(german().toString(qsizetype(exercise.reversalTimes().size())))
        .arg(staircase::kThresholdReversals);
}

} // namespace

TEvaluationForm::TEvaluationForm(const TExercise &exercise, TPrompter &prompter, QWidget *parent)
    : QDialog(parent), FPrompter(prompter)
{
    setObjectName(QStringLiteral("TEvaluationForm"));
    setWindowTitle(QStringLiteral("Auswertung"));
    setSizeGripEnabled(true);
    resize(900, 680);

    // The chart view takes ownership of the new chart, so nothing here has to delete it.
    chtExercise = new QChartView(makeEvaluationChart(exercise), this);
    chtExercise->setObjectName(QStringLiteral("chtExercise"));
    chtExercise->setRenderHint(QPainter::Antialiasing);
    chtExercise->setMinimumHeight(280);

    // fillSummary installs its layout on this widget and fillTable writes into the grid, so each
    // must exist before its fill method runs.
    FSummary = new QWidget(this);
    fillSummary(exercise);
    grdDisplayTimes = new QTableWidget(this);
    grdDisplayTimes->setObjectName(QStringLiteral("grdDisplayTimes"));
    fillTable(exercise);

    // The 71 % follows from the rule in the text: shorter and longer steps balance where two right
    // readings in a row are as likely as not, that is p × p = 0.5, so p is about 0.707. If the
    // staircase's rule changes, this text has to change with it.
    lblRule = new QLabel(
        QStringLiteral("Mit „Anzeigedauer anpassen“ wird die Anzeigedauer nach zwei richtig "
                       "gelesenen Wörtern in Folge um einen Schritt kürzer, nach einem falsch "
                       "gelesenen um einen Schritt länger; so pendelt sie sich dort ein, wo etwa "
                       "71 % der Wörter richtig gelesen werden. Ein Umkehrpunkt ist ein Wort, "
                       "nach dessen Bewertung die Anzeigedauer die Richtung wechselt; die "
                       "Schwelle ist das Mittel der Anzeigedauer an den letzten %1 "
                       "Umkehrpunkten.")
            .arg(staircase::kThresholdReversals),
        this);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    lblRule->setWordWrap(true);

    btnSaveImage = new QPushButton(QStringLiteral("Bild speichern…"), this);
    btnSaveImage->setObjectName(QStringLiteral("btnSaveImage"));
    btnSaveImage->setEnabled(!exercise.isEmpty());
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Enter closes the window and does not open the save dialog.
    btnClose->setDefault(true);
    connect(btnSaveImage, &QPushButton::clicked, this, &TEvaluationForm::btnSaveImageClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *details = new QHBoxLayout;
    details->addWidget(FSummary, 1);
    details->addWidget(grdDisplayTimes, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveImage);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    // Spare height is shared three to one between the chart and the details; the rule text and the
    // buttons have no stretch and take only what they need.
    layout->addWidget(chtExercise, 3);
    layout->addLayout(details, 1);
    layout->addWidget(lblRule);
    layout->addLayout(buttons);

    // The date in the suggested name is that of opening the window; it does not move on if the
    // window stays open past midnight. The ISO form makes the files sort by day.
    dlgSave = makeSaveFileDialog(
        this, QStringLiteral("Bild speichern"), QStringLiteral("PNG-Bilder (*.png)"),
        QStringLiteral("png"),
        QStringLiteral("Auswertung %1.png").arg(QDate::currentDate().toString(Qt::ISODate)));
}

TEvaluationForm::~TEvaluationForm() = default;

// Writes one row per count, caption on the left and value on the right. summaryValue finds values
// by these captions, so each must stay unique. Notices are added without a caption and span both
// columns.
void TEvaluationForm::fillSummary(const TExercise &exercise)
{
    const TExerciseCounts counts = exercise.counts();
    auto *form = new QFormLayout(FSummary);
    form->setContentsMargins(0, 0, 0, 0);
    const auto addRow = [this, form](const QString &caption, const QString &value) {
        auto *label = new QLabel(value, FSummary);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setWordWrap(true);
        form->addRow(caption, label);
    };
    // The notice does not replace the counts: the rows below are added for an empty exercise too.
    if (exercise.isEmpty())
        form->addRow(new QLabel(
            QStringLiteral("In diesem Programmlauf wurde noch kein Wort angezeigt."), FSummary));
    addRow(QStringLiteral("Angezeigte Wörter:"), german().toString(counts.shown));
    addRow(QStringLiteral("Richtig gelesen:"), german().toString(counts.right));
    addRow(QStringLiteral("Falsch gelesen:"), german().toString(counts.wrong));
    addRow(QStringLiteral("Nicht bewertet:"), german().toString(counts.unmarked()));
    // This row exists only when a flash was cut short; otherwise summaryValue returns an empty
    // string for its caption.
    if (counts.cutShort > 0)
        addRow(QStringLiteral("Abgebrochen:"),
               QStringLiteral("%1 (vor Ablauf der Anzeigedauer gelöscht; ihre Bewertungen "
                              "ändern die Anzeigedauer nicht)")
                   .arg(german().toString(counts.cutShort)));
    addRow(QStringLiteral("Anteil richtig:"), shareText(counts));
    addRow(QStringLiteral("Schwelle:"), thresholdText(exercise));
    // At the limit the counts cover only the flashes still held, which the note explains. It
    // already appears when the exercise is exactly full.
    if (exercise.size() >= exercise.maxFlashes())
        form->addRow(new QLabel(QStringLiteral("Gezählt sind die letzten %1 Wörter.")
                                    .arg(german().toString(exercise.maxFlashes())),
                                FSummary));
}

// Compares the caption exactly, colon included, and returns an empty string when no row has it.
QString TEvaluationForm::summaryValue(const QString &caption) const
{
    // The cast relies on fillSummary having given FSummary a form layout. Rows spanning both
    // columns have no label item and are passed over by the check below; in the others Qt makes
    // the caption a QLabel, as the value is.
    const auto *form = static_cast<QFormLayout *>(FSummary->layout());
    for (int row = 0; row < form->rowCount(); ++row) {
        const auto *label = form->itemAt(row, QFormLayout::LabelRole);
        const auto *field = form->itemAt(row, QFormLayout::FieldRole);
        if (label && field && qobject_cast<QLabel *>(label->widget())->text() == caption)
            return qobject_cast<QLabel *>(field->widget())->text();
    }
    return QString();
}

void TEvaluationForm::fillTable(const TExercise &exercise)
{
    const std::vector<TDisplayTimeRow> rows = exercise.displayTimeTable();
    const QStringList titles{QStringLiteral("Anzeigedauer (ms)"), QStringLiteral("Angezeigt"),
                             QStringLiteral("Richtig"), QStringLiteral("Falsch"),
                             QStringLiteral("Abgebrochen")};
    // The table needs its columns and rows before the cells are set, because setItem does not
    // enlarge it.
    grdDisplayTimes->setColumnCount(int(titles.size()));
    grdDisplayTimes->setHorizontalHeaderLabels(titles);
    grdDisplayTimes->setRowCount(static_cast<int>(rows.size()));
    grdDisplayTimes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDisplayTimes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDisplayTimes->verticalHeader()->hide();
    // Every title whole ("Abgebrochen" is the widest), the room left to the last.
    grdDisplayTimes->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdDisplayTimes->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
        const TDisplayTimeRow &values = rows[static_cast<std::size_t>(row)];
        // The order must match the titles above, as cells are placed by position alone; a new
        // column needs an entry in both lists.
        const qsizetype cells[] = {values.displayTimeMS, values.shown, values.right, values.wrong,
                                   values.cutShort};
        for (int column = 0; column < int(std::size(cells)); ++column) {
            // The table takes ownership of each item once it is set.
            auto *item = new QTableWidgetItem(german().toString(cells[column]));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grdDisplayTimes->setItem(row, column, item);
        }
    }
}

// Passes the chart view and not the dialog, so the summary, table and buttons are not part of what
// is saved. Each click uses the same save dialog, and messages go through the prompter.
void TEvaluationForm::btnSaveImageClick()
{
    saveWidgetImage(FPrompter, this, *dlgSave, *chtExercise,
                    QStringLiteral("Das Bild der Auswertung"));
}

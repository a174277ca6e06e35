/*
 * Runs a dialog that turns a reader's sessions within a chosen period into a report, then saves it
 * as a PDF or prints it. The constructor builds the fields and keeps references to the store, the
 * names and the prompter, so these must outlive the dialog. A changed date leads to
 * periodChanged(), which only counts sessions; the flashes are read from the store when a report
 * is made. Saving and printing both go through report(), so they take the same field values and
 * both stop when the store is not ready after reading.
 */
#include "frmHistory/THistoryReportForm.h"

#include "core/TVersionInfo.h"
#include "frmHistory/THistoryReportLayout.h"
#include "widgets/SaveChosenFile.h"
#include "widgets/SaveFileDialog.h"
#include "widgets/TPrompter.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Bericht");
const QString kReadFailed =
    QStringLiteral("Die Wörter der Sitzungen ließen sich nicht aus der Verlaufsdatenbank lesen.");

QString programText()
{
    TVersionInfo version;
    version.readOwnVersionInfo();
    return QStringLiteral("%1 %2").arg(version.value(QStringLiteral("ProductName")),
                                       version.value(QStringLiteral("ProductVersion")));
}

// A name as a part of a file name: no folder separators or other characters
// that file systems refuse.
QString fileNamePart(const QString &name)
{
    // Each refused character, control characters included, becomes one underscore: "A/B: C" gives
    // "A_B_ C". The length stays the same until the cut below.
    static const QRegularExpression refused(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    QString part = name;
    part.replace(refused, QStringLiteral("_"));
    return part.left(60);
}

QDateEdit *dateEdit(QWidget *parent, const char *name, const QDate &date)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edit->setCalendarPopup(true);
    // QDateEdit ignores an invalid date and would keep its own default, so today stands in when
    // the period has no usable date.
    edit->setDate(date.isValid() ? date : QDate::currentDate());
    return edit;
}

} // namespace

THistoryReportForm::THistoryReportForm(THistoryStore &store, const THistoryReader &reader,
                                       std::vector<THistorySession> sessions,
                                       THistoryReportNames &names, TPrompter &prompter,
                                       std::function<int(QDialog &)> execDialog, QWidget *parent)
    : QDialog(parent), FStore(store), FReader(reader), FSessions(std::move(sessions)),
      FNames(names), FPrompter(prompter), FExecDialog(std::move(execDialog))
{
    setObjectName(QStringLiteral("THistoryReportForm"));
    setWindowTitle(QStringLiteral("Bericht: %1").arg(reader.name));

    // Uses the member because the sessions parameter has already been moved from in the
    // initializer list.
    const THistoryReportPeriod period = lastSessionsPeriod(FSessions);
    dteFrom = dateEdit(this, "dteFrom", period.from);
    dteTo = dateEdit(this, "dteTo", period.to);
    lblSessions = new QLabel(this);
    lblSessions->setObjectName(QStringLiteral("lblSessions"));
    edtPractice = new QLineEdit(names.practice, this);
    edtPractice->setObjectName(QStringLiteral("edtPractice"));
    edtTherapist = new QLineEdit(names.therapist, this);
    edtTherapist->setObjectName(QStringLiteral("edtTherapist"));
    memRemarks = new QPlainTextEdit(this);
    memRemarks->setObjectName(QStringLiteral("memRemarks"));
    // Tab leaves the field, so that the dialog works from the keyboard alone.
    memRemarks->setTabChangesFocus(true);
    memRemarks->setMinimumHeight(120);

    btnSavePdf = new QPushButton(QStringLiteral("Als &PDF speichern…"), this);
    btnSavePdf->setObjectName(QStringLiteral("btnSavePdf"));
    btnPrint = new QPushButton(QStringLiteral("&Drucken…"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("&Schließen"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Return in a field does not close the dialog; Esc does.
    for (QPushButton *button : {btnSavePdf, btnPrint, btnClose})
        button->setAutoDefault(false);
    connect(btnSavePdf, &QPushButton::clicked, this, &THistoryReportForm::btnSavePdfClick);
    connect(btnPrint, &QPushButton::clicked, this, &THistoryReportForm::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Connected only after both fields have their first dates, so setting those does not trigger a
    // count; the constructor makes the first count itself at its end.
    connect(dteFrom, &QDateEdit::dateChanged, this, &THistoryReportForm::periodChanged);
    connect(dteTo, &QDateEdit::dateChanged, this, &THistoryReportForm::periodChanged);
    // The names are written back with each change rather than on closing, so they are kept however
    // the dialog is left.
    connect(edtPractice, &QLineEdit::textChanged, this,
            [this](const QString &text) { FNames.practice = text; });
    connect(edtTherapist, &QLineEdit::textChanged, this,
            [this](const QString &text) { FNames.therapist = text; });

    // This row is a layout, which QFormLayout cannot make a label's buddy, so the two date labels
    // get their buddies by hand. The shortcut letters V, B, R, T, M, P, D and S must stay distinct
    // across labels and buttons; "Praxis" uses R because the PDF button has P.
    auto *dates = new QHBoxLayout;
    auto *fromLabel = new QLabel(QStringLiteral("&Von:"), this);
    fromLabel->setBuddy(dteFrom);
    auto *toLabel = new QLabel(QStringLiteral("&bis:"), this);
    toLabel->setBuddy(dteTo);
    dates->addWidget(fromLabel);
    dates->addWidget(dteFrom);
    dates->addSpacing(8);
    dates->addWidget(toLabel);
    dates->addWidget(dteTo);
    dates->addSpacing(12);
    dates->addWidget(lblSessions, 1);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Zeitraum:"), dates);
    form->addRow(QStringLiteral("P&raxis:"), edtPractice);
    form->addRow(QStringLiteral("&Therapeutin:"), edtTherapist);
    form->addRow(QStringLiteral("Be&merkungen:"), memRemarks);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSavePdf);
    buttons->addWidget(btnPrint);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The size hint is useful only once the layouts are in place, so this follows them.
    resize(620, sizeHint().height());

    // The two-argument arg() fills both places in one pass, so a "%2" inside a reader's name is
    // not taken for the place of the date. The date in ISO form, such as 2024-03-09, needs no
    // replacing of characters.
    dlgSavePdf = makeSaveFileDialog(
        this, QStringLiteral("Als PDF speichern"), QStringLiteral("PDF-Dateien (*.pdf)"),
        QStringLiteral("pdf"),
        QStringLiteral("Bericht %1 %2.pdf")
            .arg(fileNamePart(reader.name), QDate::currentDate().toString(Qt::ISODate)));
    dlgSavePdf->setObjectName(QStringLiteral("dlgSavePdf"));
    periodChanged();
}

THistoryReportForm::~THistoryReportForm() = default;

void THistoryReportForm::periodChanged()
{
    const std::size_t count = sessionsInPeriod(FSessions, {dteFrom->date(), dteTo->date()}).size();
    // A fixed German locale groups digits the same way whatever the system is set to: 1234 is
    // shown as "1.234 Sitzungen".
    const QLocale german(QLocale::German, QLocale::Germany);
    lblSessions->setText(
        count == 0   ? QStringLiteral("keine Sitzung")
        : count == 1 ? QStringLiteral("1 Sitzung")
                     : QStringLiteral("%1 Sitzungen").arg(german.toString(qulonglong(count))));
}

// Collects the fields as they stand and reads the flashes for the sessions in the period. It shows
// no message itself: callers get an empty result and tell the user.
std::optional<THistoryReport> THistoryReportForm::report()
{
    THistoryReportRequest request;
    request.readerName = FReader.name;
    request.period = {dteFrom->date(), dteTo->date()};
    request.practice = edtPractice->text();
    request.therapist = edtTherapist->text();
    request.remarks = memRemarks->toPlainText();
    request.issued = QDate::currentDate();
    request.program = programText();
    const std::vector<THistorySession> chosen = sessionsInPeriod(FSessions, request.period);
    const std::vector<THistoryFlash> flashes = flashesOfSessions(FStore, chosen);
    // The flashes come back as a plain list, which cannot tell a failed read from sessions without
    // words. The store's state is therefore checked after reading and before the list is used.
    if (FStore.status().state != THistoryStatus::TState::Ready)
        return std::nullopt;
    return makeHistoryReport(request, chosen, flashes);
}

void THistoryReportForm::btnSavePdfClick()
{
    // The content is made by a callback, so the fields and the store are read when
    // saveChosenFile() calls it. An empty result means there is nothing to write, be it from a
    // failed read or from a PDF that could not be made.
    saveChosenFile(
        FPrompter, this, *dlgSavePdf, QStringLiteral("Als PDF speichern"),
        QStringLiteral("Der Bericht"),
        [this]() -> std::optional<QByteArray> {
            const std::optional<THistoryReport> made = report();
            if (!made)
                return std::nullopt;
            const QByteArray bytes = historyReportPdf(*made);
            return bytes.isEmpty() ? std::nullopt : std::optional<QByteArray>(bytes);
        },
        kReadFailed);
}

void THistoryReportForm::btnPrintClick()
{
    // The report is made before the print dialog opens, so a failed read ends here and the user
    // does not choose a printer in vain.
    const std::optional<THistoryReport> made = report();
    if (!made) {
        FPrompter.showMessage(this, TPrompter::Icon::Error, kCaption,
                              QStringLiteral("%1 %2").arg(kReadFailed, FStore.status().message));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog runs, so that it starts from the report's page. The report is laid out
    // only afterwards, from the printer's size as it then is, and so follows a paper size chosen
    // there.
    printer.setPageLayout(historyReportPageLayout());
    printer.setDocName(made->title);
    printer.setCreator(made->footer);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    const int result = FExecDialog ? FExecDialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted)
        return;
    if (!paintHistoryReport(*made, printer))
        FPrompter.showMessage(this, TPrompter::Icon::Error, kCaption,
                              QStringLiteral("Der Bericht ließ sich nicht drucken."));
}

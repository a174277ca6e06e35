/*
 * Gives a test a main window whose settings name a history database in the temporary folder, and
 * builds session and flash records for it. The constructor writes the settings first, so the form
 * that start() creates later is handed a file that already holds the path. Dialogs reach
 * dialogScript, which picks a handler from windows by class name; a test registers its handler
 * before it triggers the command. openStore() opens the same database on the test's side, to
 * prepare or check what the windows work with.
 */
#pragma once

// A main window with a readers' history in a temporary database file, and
// sessions and flashes prepared for the history window.

#include "../history/RawSqlite.h"
#include "TMainFormFixture.h"
#include "frmEvaluation/TEvaluationForm.h"
#include "frmHistory/THistoryChart.h"
#include "frmHistory/THistoryDatabaseForm.h"
#include "frmHistory/THistoryForm.h"
#include "frmHistory/TReaderSession.h"
#include "frmReaders/TReadersForm.h"
#include "history/HistoryStore.h"
#include "history/HistoryText.h"
#include "widgets/TStatusBar.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUuid>
#include <QXYSeries>
#include <QtTest>

#include <functional>

// A file that cannot be opened and an empty file both give an empty array.
inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first series of that name wins. It must be a QXYSeries, since the cast does not check; an
// unknown name gives the same empty list as a series without points.
inline QList<QPointF> points(const QChart &chart, const char *name)
{
    for (QAbstractSeries *series : chart.series())
        if (series->objectName() == QLatin1String(name))
            return static_cast<QXYSeries *>(series)->points();
    return {};
}

// A main window whose history is a database file in the test's folder, and the
// windows it opens, each handled by the script for its class while it is open.
class THistoryFixture : public TMainFormFixture
{
public:
    THistoryFixture()
    {
        // Entries that wait go to the user's data folder: the tests' own.
        QStandardPaths::setTestModeEnabled(true);
        // Set before the settings are written, as the HistoryFile entry is made from it.
        databasePath = folder.filePath(QStringLiteral("verlauf.sqlite"));
        QFile settings(folder.filePath(QStringLiteral("tarvenau.ini")));
        if (settings.open(QIODevice::WriteOnly))
            settings.write("[LastSettings]\r\nHistoryFile=" + databasePath.toUtf8() + "\r\n");
        // The table is searched at each call, so handlers may be added or removed after
        // construction. A dialog without a handler is rejected without being shown.
        dialogScript = [this](QDialog &dialog) {
            const auto handler =
                windows.constFind(QString::fromLatin1(dialog.metaObject()->className()));
            if (handler == windows.constEnd())
                return int(QDialog::Rejected);
            // Has to come before the handler: a dialog that was never shown would look closed
            // below, and its initial result would be returned.
            dialog.show();
            (*handler)(dialog);
            // Closed by its script with its own result; left open: cancelled.
            return dialog.isVisible() ? int(QDialog::Rejected) : dialog.result();
        };
    }

    // A connection of the test's own to the same database.
    std::unique_ptr<THistoryStore> openStore()
    {
        THistoryConnection connection;
        connection.localPath = databasePath;
        // Each call gets a name of its own, "test-1", then "test-2", so that stores open at the
        // same time do not share one.
        return openHistoryStore(connection, QStringLiteral("test-%1").arg(++FConnections));
    }

    void startWithList(int words = 10)
    {
        start();
        load(writeNumberedList(QStringLiteral("liste.txt"), words));
    }

    // Chooses the reader of that name in "Leser wählen…", making them first
    // when there is none.
    void chooseReader(const QString &name)
    {
        // Registered before the command is triggered, because the dialog runs inside trigger().
        windows.insert(QStringLiteral("TReadersForm"), [this, name](QDialog &dialog) {
            auto &readers = static_cast<TReadersForm &>(dialog);
            // -1 means not found. The loop runs to the end, so of two readers with the same name
            // the later row is taken.
            int row = -1;
            for (int index = 0; index < int(readers.readers().size()); ++index)
                if (readers.readers()[std::size_t(index)].name == name)
                    row = index;
            if (row < 0) {
                // Queued before the click: askText() takes its answer from texts, and an empty
                // queue would cancel.
                prompter.texts.append(name);
                readers.findChild<QPushButton *>(QStringLiteral("btnNew"))->click();
            } else {
                readers.list()->setCurrentRow(row);
            }
            readers.findChild<QPushButton *>(QStringLiteral("btnOk"))->click();
        });
        trigger("mnuChooseReader");
        // Later openings of the window are rejected again, as for a class without a handler.
        windows.remove(QStringLiteral("TReadersForm"));
    }

    THistoryConnection connection() const
    {
        THistoryConnection connection;
        connection.localPath = databasePath;
        return connection;
    }

    // Needs start() first, since it reads the status bar of form.
    QString historyPanel() const
    {
        return form->findChild<TStatusBar *>(QStringLiteral("stbMain"))->historyPanelText();
    }

    // The result points into the caller's vector and is valid only while that vector lives
    // unchanged; null when no reader has the name.
    const THistoryReader *findReader(const std::vector<THistoryReader> &readers,
                                     const QString &name)
    {
        for (const THistoryReader &reader : readers)
            if (reader.name == name)
                return &reader;
        return nullptr;
    }

    QString databasePath;
    // Handlers by the dialog's class name, such as "TReadersForm".
    QHash<QString, std::function<void(QDialog &)>> windows;

private:
    int FConnections = 0;
};

// A session of ten minutes under a new id. Two more flashes are shown than marked: 7 right and 3
// wrong give 12 shown. Without a threshold the field stays empty.
inline THistorySession preparedSession(const QString &readerId, const QDateTime &start,
                                       std::optional<double> threshold, int right, int wrong)
{
    THistorySession session;
    session.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    session.readerId = readerId;
    session.start = start;
    session.end = start.addSecs(600);
    session.listFile = QStringLiteral("Tiere.txt");
    session.displayTimeAtStartMS = 250;
    session.displayTimeAtEndMS = 170;
    session.adaptDisplayTime = true;
    session.shown = right + wrong + 2;
    session.right = right;
    session.wrong = wrong;
    session.thresholdMS = threshold;
    return session;
}

// Takes id and list file from the session. Flashes are five seconds apart, so number 12 is shown
// 60 seconds after the start, and numbers up to 120 fall within a prepared session's 600 seconds.
inline THistoryFlash preparedFlash(const THistorySession &session, std::uint64_t number,
                                   const QString &word, TReadingMark mark)
{
    THistoryFlash flash;
    flash.sessionId = session.id;
    flash.exerciseFlash = number;
    flash.shownAt = session.start.addSecs(qint64(number) * 5);
    flash.word = word;
    flash.listFile = session.listFile;
    flash.requestedMS = 250;
    flash.onScreenMS = 250;
    flash.confirmedBy = TFlashConfirmation::Screen;
    flash.mark = mark;
    return flash;
}

#pragma once

// A main window with a list loaded for the exercise's tests, and what they read
// of it: the settings file, the status bar, the chart's series.

#include "TMainFormFixture.h"
#include "core/FlashRecordText.h"
#include "core/StatusTexts.h"
#include "frmEvaluation/TEvaluationChart.h"
#include "frmEvaluation/TEvaluationForm.h"
#include "frmFlashRecord/TFlashRecordForm.h"
#include "frmSpeedEdit/TSpeedSettingForm.h"
#include "widgets/TIntegerSpinEdit.h"
#include "widgets/TStatusBar.h"

#include <QChart>
#include <QChartView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QScatterSeries>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeSettings(TMainFormFixture &fixture, const QByteArray &content)
{
    QFile file(fixture.folder.filePath(QStringLiteral("tarvenau.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

inline TStatusBar *statusBar(const TMainFormFixture &fixture)
{
    return fixture.form->findChild<TStatusBar *>(QStringLiteral("stbMain"));
}

// The points of the chart's series with that object name.
inline QList<QPointF> points(const QChart &chart, const char *name)
{
    for (QAbstractSeries *series : chart.series())
        if (series->objectName() == QLatin1String(name))
            return static_cast<QXYSeries *>(series)->points();
    return {};
}

inline bool hasSeries(const QChart &chart, const char *name)
{
    for (QAbstractSeries *series : chart.series())
        if (series->objectName() == QLatin1String(name))
            return true;
    return false;
}

// Shows the window, makes it active (shortcuts need it), and loads a list.
inline void startWithList(TMainFormFixture &fixture, int words = 10)
{
    fixture.start();
    fixture.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.form.get()));
    fixture.load(fixture.writeNumberedList(QStringLiteral("liste.txt"), words));
}
inline void press(TMainFormFixture &fixture, Qt::Key key,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target =
        QApplication::focusWidget() ? QApplication::focusWidget() : fixture.form.get();
    QTest::keyClick(target, key, modifiers);
}
// Opens a window of the main window's menu and runs `use` on it while it is open.
template <typename TForm>
void openWindow(TMainFormFixture &fixture, const char *command,
                const std::function<void(TForm &)> &use)
{
    QVERIFY2(fixture.openWindow(command, use), command);
}

#include "TXSession.h"

#include <QtTest>

// Starts the real program on a private X server and looks at what reaches the screen.
class TestStart : public QObject
{
    Q_OBJECT

private slots:
    void startsCentredWithBlankSurface()
    {
        TXSession session;
        QVERIFY2(session.start(1280, 1024), "Xvfb did not start");
        TApplicationUnderTest application(QStringLiteral(TARVENAU_EXECUTABLE));
        QVERIFY(application.start(session));

        const QString window = session.waitForWindow(QStringLiteral("Tarvenau | Velmora"));
        QVERIFY2(!window.isEmpty(), application.output().constData());
        QCOMPARE(session.xdotool({QStringLiteral("getwindowname"), window}),
                 QStringLiteral("Tarvenau | Velmora"));

        // Centred on the desktop with the designed size.
        QRect geometry;
        QTRY_VERIFY_WITH_TIMEOUT((geometry = session.windowGeometry(window)).width() == 752, 10000);
        QCOMPARE(geometry, QRect((1280 - 752) / 2, (1024 - 519) / 2, 752, 519));

        // The drawing surface above the buttons: one colour, the background's.
        const TFramebuffer &screen = session.framebuffer();
        const QRect surface(geometry.x() + 10, geometry.y() + 30, 732, 400);
        std::uint32_t background = 0;
        QTRY_VERIFY_WITH_TIMEOUT(
            (background = screen.pixel(surface.center().x(), surface.center().y()),
             screen.countOtherThan(surface, background) == 0 && background != 0),
            10000);

        session.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        session.xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        QVERIFY(application.waitForExit(15000));
        QCOMPARE(application.exitStatus(), QProcess::NormalExit);
        QCOMPARE(application.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStart)
#include "tst_e2e_start.moc"

#pragma once

#include <QFrame>
#include <array>

class QLabel;
class QSizeGrip;

// A status bar of three text panels side by side from the left edge; the last
// one reaches to the right edge, where the size grip sits. An extra panel,
// hidden until it is first given a text, can sit at the right edge instead: it
// takes its width from the second panel, so the first and the third keep theirs.
class TStatusBar : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kPanelCount = 3;

    explicit TStatusBar(QWidget *parent = nullptr);

    void setPanelText(int index, const QString &text);
    QString panelText(int index) const;
    void setPanelWidth(int index, int width);
    // The width the panel is laid out with (the last panel: to the right edge).
    int panelWidth(int index) const;
    QRect panelGeometry(int index) const;

    // Shows the extra panel, this wide, with the text.
    void showExtraPanel(const QString &text, int width);
    bool extraPanelShown() const { return FExtraWidth > 0; }
    QString extraPanelText() const;
    QRect extraPanelGeometry() const;

    // A panel for the history ("Leser: …"), left of the extra panel and as wide
    // as its text, which it takes from the second panel too; hidden while empty.
    void setHistoryPanelText(const QString &text);
    QString historyPanelText() const;

    // Between the two calls panel changes are collected and laid out once.
    void beginUpdate();
    void endUpdate();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutPanels();

    std::array<QLabel *, kPanelCount> FPanels{};
    std::array<int, kPanelCount> FWidths{64, 464, 120};
    QLabel *FExtraPanel = nullptr;
    int FExtraWidth = 0;
    QLabel *FHistoryPanel = nullptr;
    int FHistoryWidth = 0;
    QSizeGrip *FSizeGrip = nullptr;
    int FUpdateDepth = 0;
};

#include "widgets/TColorDialog.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <array>

TColorDialog::TColorDialog()
    : title(QStringLiteral("Hintergrundfarbe auswählen")),
      customColors{QStringLiteral("ColorA=000000"), QStringLiteral("ColorB=000080"),
                   QStringLiteral("ColorC=008000"), QStringLiteral("ColorD=008080"),
                   QStringLiteral("ColorE=800000"), QStringLiteral("ColorF=800080"),
                   QStringLiteral("ColorG=808000"), QStringLiteral("ColorH=808080"),
                   QStringLiteral("ColorI=C0C0C0"), QStringLiteral("ColorJ=0000FF"),
                   QStringLiteral("ColorK=00FF00"), QStringLiteral("ColorL=00FFFF"),
                   QStringLiteral("ColorM=FF0000"), QStringLiteral("ColorN=FF00FF"),
                   QStringLiteral("ColorO=FFFF00"), QStringLiteral("ColorP=FFFFFF"),
                   QStringLiteral("ColorQ=C0DCC0"), QStringLiteral("ColorR=F0CAA6"),
                   QStringLiteral("ColorS=F0FBFF"), QStringLiteral("ColorT=A4A0A0")}
{
}

namespace {

constexpr int kSlotCount = 16;
// Slots without a readable entry show white.
constexpr std::uint32_t kEmptySlot = 0xFFFFFF;

using TSlots = std::array<std::uint32_t, kSlotCount>;

// The slot of an entry "Color" + letter; -1 for any other name.
int slotOfName(const QString &name)
{
    if (name.size() != 6 || !name.startsWith(QLatin1String("Color"), Qt::CaseInsensitive))
        return -1;
    const int slot = name.at(5).toUpper().unicode() - 'A';
    return slot >= 0 && slot < kSlotCount ? slot : -1;
}

TSlots slotsFromList(const QStringList &list)
{
    TSlots result;
    result.fill(kEmptySlot);
    std::array<bool, kSlotCount> seen{};
    for (const QString &entry : list) {
        const qsizetype separator = entry.indexOf(QLatin1Char('='));
        const int slot = slotOfName(entry.left(separator).trimmed());
        if (separator < 0 || slot < 0 || seen[slot])
            continue;
        // The first entry of a letter counts, as a lookup by name finds it.
        seen[slot] = true;
        bool ok = false;
        const uint value = entry.mid(separator + 1).trimmed().toUInt(&ok, 16);
        if (ok)
            result[slot] = value & 0xFFFFFFu;
    }
    return result;
}

void writeSlotsToList(QStringList &list, const TSlots &values)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const QString name = QStringLiteral("Color") + QChar(u'A' + slot);
        const QString entry =
            name + QLatin1Char('=') +
            QStringLiteral("%1").arg(values[slot], 6, 16, QLatin1Char('0')).toUpper();
        auto found = std::find_if(list.begin(), list.end(), [&name](const QString &line) {
            return line.section(QLatin1Char('='), 0, 0)
                       .trimmed()
                       .compare(name, Qt::CaseInsensitive) == 0;
        });
        if (found != list.end())
            *found = entry;
        else
            list.append(entry);
    }
}

// System colours by their index, as far as the palette has a counterpart.
QPalette::ColorRole paletteRole(int systemIndex)
{
    switch (systemIndex) {
    case 5: // window background
        return QPalette::Base;
    case 7: // menu text
    case 9: // caption text
        return QPalette::WindowText;
    case 8: // window text
        return QPalette::Text;
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18:
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark 3D shadow
        return QPalette::Shadow;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    case 26: // hot-tracked item
        return QPalette::Link;
    default: // desktop, menus, captions, borders and the rest
        return QPalette::Window;
    }
}

// Puts colours into the colour chooser's custom slots and gives the slots their
// previous colours back when it goes, also when the chooser ends with an error.
class TSharedCustomColors
{
public:
    explicit TSharedCustomColors(const TSlots &values)
    {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            FPrevious[slot] = QColorDialog::customColor(slot);
            QColorDialog::setCustomColor(slot, colorFromValue(values[slot]));
        }
    }
    ~TSharedCustomColors()
    {
        for (int slot = 0; slot < kSlotCount; ++slot)
            QColorDialog::setCustomColor(slot, FPrevious[slot]);
    }
    TSharedCustomColors(const TSharedCustomColors &) = delete;
    TSharedCustomColors &operator=(const TSharedCustomColors &) = delete;

    TSlots current() const
    {
        TSlots result;
        for (int slot = 0; slot < kSlotCount; ++slot)
            result[slot] = colorValueFromQColor(QColorDialog::customColor(slot));
        return result;
    }

private:
    std::array<QColor, kSlotCount> FPrevious;
};

} // namespace

QColor colorFromValue(std::uint32_t value)
{
    if (colors::isSystemColor(value))
        return QGuiApplication::palette().color(QPalette::Active,
                                                paletteRole(colors::systemColorIndex(value)));
    return QColor(colors::red(value), colors::green(value), colors::blue(value));
}

std::uint32_t colorValueFromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return colors::fromRgb(rgb.red(), rgb.green(), rgb.blue());
}

bool TColorDialog::execute(QWidget *parent)
{
    QColorDialog dialog(parent);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    dialog.setWindowTitle(title);
    dialog.setCurrentColor(colorFromValue(color));
    // The custom colours are shared by every colour dialog of the program, and Qt
    // stores them for the user when a dialog goes; so they hold this list only
    // while the chooser is open and are given back before the dialog is destroyed.
    const TSharedCustomColors shared(slotsFromList(customColors));
    if ((execHook ? execHook(dialog) : dialog.exec()) != QDialog::Accepted)
        return false;

    color = colorValueFromQColor(dialog.currentColor());
    writeSlotsToList(customColors, shared.current());
    return true;
}

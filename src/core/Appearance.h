#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Colour values as the settings file keeps them: an RGB colour is
// blue * 65536 + green * 256 + red; a value with the top bit set names a system
// colour by the index in its low byte.
namespace colors {

inline constexpr std::uint32_t kSystemColorFlag = 0x80000000u;
inline constexpr std::uint32_t clBtnFace = 0x8000000Fu;
inline constexpr std::uint32_t clBlack = 0x00000000u;

constexpr bool isSystemColor(std::uint32_t value)
{
    return (value & kSystemColorFlag) != 0;
}
constexpr int systemColorIndex(std::uint32_t value)
{
    return static_cast<int>(value & 0xFFu);
}
constexpr int red(std::uint32_t value)
{
    return static_cast<int>(value & 0xFFu);
}
constexpr int green(std::uint32_t value)
{
    return static_cast<int>((value >> 8) & 0xFFu);
}
constexpr int blue(std::uint32_t value)
{
    return static_cast<int>((value >> 16) & 0xFFu);
}
constexpr std::uint32_t fromRgb(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r & 0xFF) | static_cast<std::uint32_t>(g & 0xFF) << 8 |
           static_cast<std::uint32_t>(b & 0xFF) << 16;
}

} // namespace colors

// The word font as it is chosen and stored.
struct TWordFont
{
    enum Style
    {
        Bold = 1,
        Italic = 2,
        Underline = 4,
        StrikeOut = 8
    };

    QString name = QStringLiteral("Arial");
    std::int32_t charSet = 0;
    std::uint32_t color = colors::clBlack;
    // Points; 90 points are a character height of 120 pixels at 96 pixels per inch.
    std::int32_t size = 90;
    std::int32_t style = 0;

    bool operator==(const TWordFont &) const = default;
};

// The windows' layouts are in twips, 15 to a pixel at the usual resolution; Qt scales pixels for
// denser screens itself.
#pragma once

#include <QRect>

inline constexpr int kTwipsPerPixel = 15;

/// Twips to whole pixels, rounded down, also below zero: a frame line just left of or above a
/// surface stays off it.
constexpr int TwipsToPixels(int twips) {
    return twips >= 0 ? twips / kTwipsPerPixel : -((-twips + kTwipsPerPixel - 1) / kTwipsPerPixel);
}

/// Pixels to twips; exact, since a pixel is a whole number of twips.
constexpr int PixelsToTwips(int pixels) {
    return pixels * kTwipsPerPixel;
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

#pragma once

// The table of drawing primitives that both this system's GDI (the drawn
// dialog's device layer) and the Windows program of tools/winerefs draw on
// a 64 x 48 canvas; the pixels Windows' GDI drew are stored beside the
// tests. Plain C++ without any library, so both compilers take it.

#include <stdint.h>

namespace PrimitiveTable {

enum Kind {
    Fill,        // a, b, c, d: x, y, width, height
    Line,        // a, b -> c, d
    Frame,       // x, y, width, height
    Raised,      // x, y, width, height; the colour fills, edges black and white
    Sunken,      //
    RaisedInset, //
    SunkenInset, //
    ArrowUp,     // x, y, width, height
    ArrowDown,   //
    ArrowLeft,   //
    ArrowRight,  //
    PushClip,    // x, y, width, height
    PopClip,     //
    Image,       // a: image, b, c: x, y; at scale 1
    ScaledImage  // a: image, b, c: x, y; at scale 1.5
};

struct Op {
    int kind;
    int a, b, c, d;
    uint8_t red, green, blue;
};

const int Width = 64;
const int Height = 48;

// Behind every image.
const uint8_t BackgroundRed = 218;
const uint8_t BackgroundGreen = 218;
const uint8_t BackgroundBlue = 218;

// Where the scaled image lands: 15 x 8 for its 10 x 5.
const int ScaledLeft = 16;
const int ScaledTop = 34;
const int ScaledWidth = 15;
const int ScaledHeight = 8;

const Op Ops[] = {
    {Fill, 0, 0, Width, Height, BackgroundRed, BackgroundGreen, BackgroundBlue},
    {Line, 2, 2, 9, 2, 200, 0, 0},
    {Line, 9, 4, 2, 4, 0, 150, 0},
    {Line, 11, 2, 11, 9, 0, 0, 200},
    {Line, 13, 9, 13, 2, 0, 0, 0},
    {Line, 15, 2, 21, 8, 128, 0, 128},
    {Line, 23, 2, 23, 2, 255, 0, 0},
    {Line, 25, 8, 31, 2, 0, 128, 128},
    {Frame, 34, 2, 4, 3, 0, 0, 0},
    {Frame, 40, 2, 8, 6, 90, 60, 30},
    {Fill, 2, 12, 8, 6, 50, 100, 150},
    {Raised, 14, 13, 10, 5, 200, 200, 255},
    {Sunken, 28, 13, 10, 5, 255, 230, 200},
    {RaisedInset, 42, 12, 10, 7, 230, 255, 230},
    {SunkenInset, 54, 12, 9, 7, 255, 255, 200},
    {ArrowUp, 2, 22, 7, 4, 0, 0, 0},
    {ArrowDown, 11, 22, 6, 4, 0, 0, 128},
    {ArrowLeft, 20, 21, 4, 7, 128, 0, 0},
    {ArrowRight, 27, 21, 4, 7, 0, 100, 0},
    {PushClip, 36, 21, 10, 6, 0, 0, 0},
    {Fill, 33, 19, 16, 10, 255, 128, 0},
    {PushClip, 40, 23, 10, 10, 0, 0, 0},
    {Fill, 38, 20, 14, 14, 0, 128, 255},
    {PopClip, 0, 0, 0, 0, 0, 0, 0},
    {Fill, 44, 19, 6, 10, 255, 255, 0},
    {PopClip, 0, 0, 0, 0, 0, 0, 0},
    {PopClip, 0, 0, 0, 0, 0, 0, 0},
    {Line, 33, 31, 50, 31, 0, 0, 0},
    // Lines whose ideal path passes halfway between two pixels, in all
    // eight directions.
    {Line, 34, 37, 38, 39, 160, 0, 0},
    {Line, 38, 41, 34, 43, 0, 160, 0},
    {Line, 40, 39, 44, 37, 0, 0, 160},
    {Line, 48, 43, 44, 41, 160, 160, 0},
    {Line, 50, 36, 52, 40, 160, 0, 160},
    {Line, 56, 36, 54, 40, 0, 160, 160},
    {Line, 58, 41, 60, 37, 90, 90, 90},
    {Line, 62, 46, 60, 42, 250, 120, 0},
    {Image, 0, 54, 22, 0, 0, 0, 0},
    {Image, 1, 2, 34, 0, 0, 0, 0},
    {ScaledImage, 1, ScaledLeft, ScaledTop, 0, 0, 0, 0},
};

const int OpCount = sizeof(Ops) / sizeof(Ops[0]);

inline int imageWidth(int image)
{
    return image == 0 ? 4 : 10;
}

inline int imageHeight(int image)
{
    return image == 0 ? 3 : 5;
}

// Red, green, blue and alpha of a pixel. Image 0 holds alphas from opaque
// to transparent, image 1 an opaque gradient.
inline void imagePixel(int image, int x, int y, uint8_t rgba[4])
{
    if (image == 0) {
        static const uint8_t alphas[4] = {255, 128, 64, 0};
        rgba[0] = static_cast<uint8_t>(200 - 40 * y);
        rgba[1] = static_cast<uint8_t>(20 + 60 * x);
        rgba[2] = static_cast<uint8_t>(x * 30 + y * 50);
        rgba[3] = alphas[x];
        return;
    }
    rgba[0] = static_cast<uint8_t>(100 + 8 * x);
    rgba[1] = static_cast<uint8_t>(60 + 10 * y);
    rgba[2] = static_cast<uint8_t>(150 - 5 * x);
    rgba[3] = 255;
}

} // namespace PrimitiveTable

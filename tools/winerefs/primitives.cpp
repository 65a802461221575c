// Draws the primitive table of tests/pluginhost/PrimitiveTable.h with the
// Win32 GDI and GDI+ into a memory device context and writes the canvas as
// a binary PPM file (the path is the first argument). Each primitive is
// built from the same GDI calls as the drawn dialog's device layer, so the
// pixels show what Windows' GDI makes of them. Built with MinGW-w64 and run
// under Wine by make-references; not part of the build.

#include <windows.h>

// GDI+ needs the declarations of windows.h first.
#include <gdiplus.h>

#include <stdio.h>
#include <vector>

#include "PrimitiveTable.h"

using namespace PrimitiveTable;

namespace {

COLORREF colourOf(const Op& op)
{
    return RGB(op.red, op.green, op.blue);
}

// FillRect leaves out the right and bottom edges of the RECT, so exactly w by h pixels are
// painted. The brush is never selected into the DC and can be deleted at once.
void fillRect(HDC dc, int x, int y, int w, int h, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT rect = {x, y, x + w, y + h};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The end point is drawn for horizontal and vertical lines.
void drawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF colour)
{
    // The stock pen takes its colour from the DC, so no pen has to be created or deleted for each
    // line.
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, colour);
    MoveToEx(dc, x1, y1, NULL);
    int ex = x2;
    int ey = y2;
    // LineTo leaves out its last point, so the end is moved one pixel further in the line's
    // direction: from y 2 to 5 it is called with 6 and paints 2, 3, 4 and 5. A slanted line keeps
    // its end as given, and a line whose two ends are equal paints nothing.
    if (x1 == x2 && y1 != y2) {
        ey = y2 > y1 ? y2 + 1 : y2 - 1;
    } else if (y1 == y2 && x1 != x2) {
        ex = x2 > x1 ? x2 + 1 : x2 - 1;
    }
    LineTo(dc, ex, ey);
}

// The edges lie one pixel outside the filled area. With x = y = 10, w = 4 and h = 3, the fill
// covers columns 10 to 13 and rows 10 to 12, the edges are columns 9 and 14 and rows 9 and 13. The
// top right and bottom left corners take the bottomRight colour, as the first two lines stop short
// of them.
void edgedRect(HDC dc, int x, int y, int w, int h, COLORREF fill, COLORREF topLeft,
               COLORREF bottomRight)
{
    fillRect(dc, x, y, w, h, fill);
    drawLine(dc, x - 1, y - 1, x - 1 + w, y - 1, topLeft);
    drawLine(dc, x - 1, y - 1, x - 1, y - 1 + h, topLeft);
    drawLine(dc, x - 1, y + h, x + w, y + h, bottomRight);
    drawLine(dc, x + w, y + h, x + w, y - 1, bottomRight);
}

// Unlike edgedRect, the frame stays inside the w by h box: r and b are its last column and row.
// The top and left lines stop one pixel early, and the right and bottom lines fill in those
// corners.
void drawFrame(HDC dc, int x, int y, int w, int h, COLORREF colour)
{
    const int r = x + w - 1;
    const int b = y + h - 1;
    drawLine(dc, x, y, r - 1, y, colour);
    drawLine(dc, x, y, x, b - 1, colour);
    drawLine(dc, x, b, r, b, colour);
    drawLine(dc, r, b, r, y, colour);
}

void drawArrow(HDC dc, int kind, int x, int y, int w, int h, COLORREF colour)
{
    // An even width puts the tip of an up or down arrow exactly in the middle: a width of 7
    // becomes 6, with the tip at x + 3 and the base from x to x + 6.
    if (w % 2 != 0) {
        w -= 1;
    }
    SelectObject(dc, GetStockObject(DC_BRUSH));
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCBrushColor(dc, colour);
    SetDCPenColor(dc, colour);
    POINT p[3];
    const int half = static_cast<int>(h * 0.5);
    switch (kind) {
    case ArrowUp:
        p[0] = {x + w / 2, y};
        p[1] = {x + w, y + h};
        p[2] = {x, y + h};
        break;
    case ArrowDown:
        p[0] = {x + w / 2, y + h};
        p[1] = {x, y};
        p[2] = {x + w, y};
        break;
    case ArrowLeft:
        p[0] = {x + w, y};
        p[1] = {x, y + half};
        p[2] = {x + w, y + h};
        break;
    default:
        p[0] = {x, y};
        p[1] = {x + w, y + half};
        p[2] = {x, y + h};
        break;
    }
    // Joins the last point to the first, fills with the DC brush and outlines with the DC pen.
    // Both have the same colour, so the outline belongs to the shape and reaches x + w and y + h.
    Polygon(dc, p, 3);
}

uint8_t compose(uint8_t value, uint8_t alpha, uint8_t background)
{
    if (alpha == 255) {
        return value;
    }
    if (alpha == 0) {
        return background;
    }
    // A division by 255 rounded to nearest, done with 256. Value 200, alpha 128 and background 100
    // give t = 25600 + 12700 + 128 = 38428, then (38428 + 150) / 256 = 150; the exact quotient is
    // 150.2.
    const unsigned t = value * alpha + background * (255u - alpha) + 128u;
    return static_cast<uint8_t>((t + t / 256) / 256);
}

// A packed DIB: the header and top-down 24-bit rows composed over the
// background.
struct Dib {
    BITMAPINFO info;
    std::vector<BYTE> rows;
};

Dib makeDib(int image)
{
    const int w = imageWidth(image);
    const int h = imageHeight(image);
    // DIB rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    const int rowSize = (3 * w + 3) / 4 * 4;
    Dib dib;
    ZeroMemory(&dib.info, sizeof(dib.info));
    dib.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    dib.info.bmiHeader.biWidth = w;
    // A negative height makes the rows run from the top down, so row y of the image is row y of
    // the buffer.
    dib.info.bmiHeader.biHeight = -h;
    dib.info.bmiHeader.biPlanes = 1;
    dib.info.bmiHeader.biBitCount = 24;
    dib.info.bmiHeader.biCompression = BI_RGB;
    dib.rows.assign(static_cast<size_t>(rowSize) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t rgba[4];
            imagePixel(image, x, y, rgba);
            BYTE* q = &dib.rows[static_cast<size_t>(y) * rowSize + 3 * x];
            // DIB pixels are stored blue, green, red, while imagePixel gives red first and alpha
            // last.
            q[0] = compose(rgba[2], rgba[3], BackgroundBlue);
            q[1] = compose(rgba[1], rgba[3], BackgroundGreen);
            q[2] = compose(rgba[0], rgba[3], BackgroundRed);
        }
    }
    return dib;
}

void drawImage(HDC dc, int image, int x, int y)
{
    Dib dib = makeDib(image);
    const int w = imageWidth(image);
    const int h = imageHeight(image);
    // Made from `dc`, which has the canvas selected, to get the canvas's colour format; a fresh
    // memory DC would give a monochrome bitmap. SetDIBits needs the bitmap unselected, so it runs
    // before the SelectObject below.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    SetDIBits(dc, bitmap, 0, h, dib.rows.data(), &dib.info, DIB_RGB_COLORS);
    HDC memory = CreateCompatibleDC(NULL);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(dc, x, y, w, h, memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
}

void drawScaledImage(HDC dc, int image, int x, int y)
{
    Dib dib = makeDib(image);
    Gdiplus::GdiplusStartupInput input;
    input.GdiplusVersion = 1;
    input.DebugEventCallback = NULL;
    input.SuppressBackgroundThread = TRUE;
    input.SuppressExternalCodecs = TRUE;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, NULL);
    Gdiplus::GpGraphics* graphics = NULL;
    Gdiplus::GpBitmap* bitmap = NULL;
    Gdiplus::DllExports::GdipCreateFromHDC(dc, &graphics);
    // The GDI+ bitmap keeps using the memory of `dib`, which therefore has to live until the
    // bitmap is disposed of.
    Gdiplus::DllExports::GdipCreateBitmapFromGdiDib(&dib.info, dib.rows.data(), &bitmap);
    // Scales by one and a half and rounds halves up: 15 pixels become 22.5 and then 23.
    const int w = static_cast<int>(imageWidth(image) * 1.5 + 0.5);
    const int h = static_cast<int>(imageHeight(image) * 1.5 + 0.5);
    Gdiplus::DllExports::GdipDrawImageRectI(graphics, bitmap, x, y, w, h);
    // GDI+ objects have to be gone before GdiplusShutdown, so both are released first.
    Gdiplus::DllExports::GdipDisposeImage(bitmap);
    Gdiplus::DllExports::GdipDeleteGraphics(graphics);
    Gdiplus::GdiplusShutdown(token);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: primitives <output.ppm>\n");
        return 2;
    }
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    // Created from the screen DC because a new memory DC holds a monochrome bitmap, and a canvas
    // compatible with that would lose the colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, Width, Height);
    ReleaseDC(NULL, screen);
    HGDIOBJ oldBitmap = SelectObject(dc, canvas);
    SetBkMode(dc, TRANSPARENT);

    // A stack of the clip regions in force before each PushClip; NULL stands for no clipping.
    std::vector<HRGN> clips;
    for (int i = 0; i < OpCount; ++i) {
        const Op& op = Ops[i];
        const COLORREF dark = RGB(0, 0, 0);
        const COLORREF bright = RGB(255, 255, 255);
        switch (op.kind) {
        case Fill:
            fillRect(dc, op.a, op.b, op.c, op.d, colourOf(op));
            break;
        case Line:
            // Here c and d are the end point, not a width and height as for the rectangles.
            drawLine(dc, op.a, op.b, op.c, op.d, colourOf(op));
            break;
        case Frame:
            drawFrame(dc, op.a, op.b, op.c, op.d, colourOf(op));
            break;
        case Raised:
            edgedRect(dc, op.a, op.b, op.c, op.d, colourOf(op), bright, dark);
            break;
        case Sunken:
            edgedRect(dc, op.a, op.b, op.c, op.d, colourOf(op), dark, bright);
            break;
        case RaisedInset:
            // edgedRect draws its edges outside the area it is given, so shrinking that area by
            // one on each side keeps everything in the op's box: a = 10 and c = 20 fill columns 11
            // to 28, with edges at 10 and 29.
            edgedRect(dc, op.a + 1, op.b + 1, op.c - 2, op.d - 2, colourOf(op), bright, dark);
            break;
        case SunkenInset:
            edgedRect(dc, op.a + 1, op.b + 1, op.c - 2, op.d - 2, colourOf(op), dark, bright);
            break;
        case ArrowUp:
        case ArrowDown:
        case ArrowLeft:
        case ArrowRight:
            drawArrow(dc, op.kind, op.a, op.b, op.c, op.d, colourOf(op));
            break;
        case PushClip: {
            // GetClipRgn copies into a region that must already exist, and returns 1 only if the
            // DC has a clip region.
            HRGN saved = CreateRectRgn(0, 0, 0, 0);
            if (GetClipRgn(dc, saved) != 1) {
                DeleteObject(saved);
                saved = NULL;
            }
            clips.push_back(saved);
            // Intersecting means a nested clip can only narrow the one around it.
            IntersectClipRect(dc, op.a, op.b, op.a + op.c, op.b + op.d);
            break;
        }
        case PopClip:
            if (!clips.empty()) {
                // The DC takes a copy of the region, so the saved one can be deleted afterwards;
                // NULL removes the clipping.
                SelectClipRgn(dc, clips.back());
                if (clips.back() != NULL) {
                    DeleteObject(clips.back());
                }
                clips.pop_back();
            }
            break;
        case Image:
            // For images, a is the index in the table and b and c are the position.
            drawImage(dc, op.a, op.b, op.c);
            break;
        case ScaledImage:
            drawScaledImage(dc, op.a, op.b, op.c);
            break;
        }
    }

    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<BYTE> bgra(static_cast<size_t>(Width) * Height * 4);
    // GetDIBits requires that the bitmap is not selected into a DC, so the canvas is taken out
    // before it is read.
    SelectObject(dc, oldBitmap);
    const int lines = GetDIBits(dc, canvas, 0, Height, bgra.data(), &info, DIB_RGB_COLORS);
    DeleteObject(canvas);
    DeleteDC(dc);
    if (lines != Height) {
        fprintf(stderr, "GetDIBits gave %d rows\n", lines);
        return 1;
    }
    // Binary mode matters on Windows: text mode would write each byte of value 10 as two bytes and
    // shift the pixels after it.
    FILE* out = fopen(argv[1], "wb");
    if (out == NULL) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", Width, Height);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        // Turns blue, green, red into PPM's red, green, blue and drops the fourth byte. Rows of
        // 32-bit pixels have no padding, so the buffer can be walked straight through.
        const BYTE rgb[3] = {bgra[i + 2], bgra[i + 1], bgra[i]};
        fwrite(rgb, 1, 3, out);
    }
    // fclose writes out what is still buffered, so a failure there also makes the exit code 1.
    return fclose(out) == 0 ? 0 : 1;
}

// A 32-bit top-down DIB section selected into its own memory context, for drawing with GDI
// and reading the pixels back; and region helpers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

class TestCanvas {
public:
    TestCanvas(int width, int height, uint32_t fill = 0xFF000000u) : m_width(width), m_height(height) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, reinterpret_cast<void **>(&m_pixels), nullptr, 0);
        m_previous = SelectObject(m_dc, m_bitmap);
        for (int i = 0; i < width * height; i++)
            m_pixels[i] = fill;
    }
    ~TestCanvas() {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    TestCanvas(const TestCanvas &) = delete;
    TestCanvas &operator=(const TestCanvas &) = delete;

    bool valid() const { return m_dc != nullptr && m_bitmap != nullptr && m_pixels != nullptr; }
    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The colour, alpha dropped (GDI leaves it undefined).
    uint32_t rgb(int x, int y) const {
        GdiFlush();
        return m_pixels[y * m_width + x] & 0xFFFFFFu;
    }
    uint32_t *pixels() const {
        GdiFlush();
        return m_pixels;
    }
    // Pixels whose colour differs from the other canvas's.
    int differences(const TestCanvas &other) const {
        int n = 0;
        for (int y = 0; y < m_height; y++)
            for (int x = 0; x < m_width; x++)
                n += rgb(x, y) != other.rgb(x, y);
        return n;
    }
    int count(uint32_t rgb_value) const {
        int n = 0;
        for (int y = 0; y < m_height; y++)
            for (int x = 0; x < m_width; x++)
                n += rgb(x, y) == rgb_value;
        return n;
    }

private:
    int m_width, m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    uint32_t *m_pixels = nullptr;
};

// The rectangles' union, made rectangle by rectangle with CombineRgn.
inline HRGN TestRegionOf(const std::vector<RECT> &rects) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT &r : rects) {
        HRGN one = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(region, region, one, RGN_OR);
        DeleteObject(one);
    }
    return region;
}

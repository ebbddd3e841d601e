"""Samples the whole screen of an X display, frame after frame, straight from
the X server (XGetImage through libX11): fast enough to see what a window
shows from the moment it is mapped, where a screenshot program costs tens of
milliseconds a shot. The root window is painted in a marker colour first, so
every pixel of another colour belongs to a window."""

import ctypes
import ctypes.util
import time

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XSetWindowBackground.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
_x11.XClearWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_Z_PIXMAP = 2

MARKER = (255, 0, 255)


class Frame:
    """One sample of the screen's windows: when it was taken, how many
    sampled pixels belong to windows, the share of those that are light
    (relative luminance above one half) and how many colours they show."""

    def __init__(self, at, pixels, light_share, colours, only):
        self.at, self.pixels, self.light_share, self.colours, self.only = at, pixels, light_share, colours, only

    def __repr__(self):
        return (f"Frame(at={self.at:.3f}, pixels={self.pixels}, light={self.light_share:.2f}, "
                f"colours={self.colours}, only={self.only})")


class ScreenFrames:
    def __init__(self, display_name):
        self._display = _x11.XOpenDisplay(display_name.encode())
        if not self._display:
            raise RuntimeError("cannot open display " + display_name)
        self._root = _x11.XDefaultRootWindow(self._display)
        self.width = _x11.XDisplayWidth(self._display, 0)
        self.height = _x11.XDisplayHeight(self._display, 0)
        red, green, blue = MARKER
        _x11.XSetWindowBackground(self._display, self._root, red << 16 | green << 8 | blue)
        _x11.XClearWindow(self._display, self._root)
        _x11.XFlush(self._display)

    def close(self):
        if self._display:
            _x11.XCloseDisplay(self._display)
            self._display = None

    def sample(self, step=6):
        at = time.monotonic()
        image = _x11.XGetImage(self._display, self._root, 0, 0, self.width, self.height, 0xFFFFFFFF, _Z_PIXMAP)
        if not image:
            raise RuntimeError("the screen could not be read")
        try:
            img = image.contents
            height, stride, bits = img.height, img.bytes_per_line, img.bits_per_pixel
            if bits != 32:
                raise RuntimeError("only 32-bit screens are sampled")
            data = ctypes.string_at(img.data, stride * height)
        finally:
            _x11.XDestroyImage(image)
        marker = bytes((MARKER[2], MARKER[1], MARKER[0]))
        pixels = light = 0
        colours = set()
        for y in range(0, height, step):
            row = data[y * stride:(y + 1) * stride]
            for offset in range(0, len(row), 4 * step):
                bgr = row[offset:offset + 3]
                if bgr == marker:
                    continue
                pixels += 1
                colours.add(bgr)
                b, g, r = bgr
                light += (0.2126 * r + 0.7152 * g + 0.0722 * b) > 127.5
        only = None
        if len(colours) == 1:
            b, g, r = next(iter(colours))
            only = (r, g, b)
        return Frame(at, pixels, light / pixels if pixels else 0.0, len(colours), only)

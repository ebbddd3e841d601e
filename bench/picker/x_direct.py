"""The X server asked directly through libX11 and XTest (ctypes), for the
benchmarks: a key press, a window's map state and a region of the screen each
cost a round trip to the server, where running xdotool, xwininfo or xwd costs
a process start (tens of milliseconds on a loaded machine) that would be
counted in the figure being measured."""

import ctypes
import ctypes.util
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))

# libX11 and its image record as the screen sampler of the tests declares them.
from screen_frames import _XImage, _x11, _Z_PIXMAP  # noqa: E402

_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.argtypes = [_ERROR_HANDLER]
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# An X error (a window gone between two requests) is ignored instead of
# ending the process, as libX11's default handler would.
_ignore_errors = _ERROR_HANDLER(lambda display, event: 0)
_x11.XSetErrorHandler(_ignore_errors)

_IS_VIEWABLE = 2


class Image:
    """Pixels of a region of the screen, 32 bits a pixel (blue, green, red, pad)."""

    def __init__(self, width, height, stride, data):
        self.width, self.height, self.stride, self.data = width, height, stride, data

    def pixel(self, px, py):
        offset = py * self.stride + px * 4
        b, g, r = self.data[offset], self.data[offset + 1], self.data[offset + 2]
        return r, g, b

    def rows(self, top, bottom):
        return self.data[top * self.stride:bottom * self.stride]


class Display:
    def __init__(self, name):
        self._display = _x11.XOpenDisplay(name.encode())
        if not self._display:
            raise RuntimeError("cannot open display " + name)
        self._root = _x11.XDefaultRootWindow(self._display)

    def close(self):
        if self._display:
            _x11.XCloseDisplay(self._display)
            self._display = None

    def is_viewable(self, window):
        attributes = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return False
        return attributes.map_state == _IS_VIEWABLE

    def grab(self, x, y, width, height):
        """The screen's pixels in a rectangle (read from the root window, so
        whatever is on top there is what is read)."""
        image = _x11.XGetImage(self._display, self._root, x, y, width, height, 0xFFFFFFFF, _Z_PIXMAP)
        if not image:
            return None
        try:
            img = image.contents
            if img.bits_per_pixel != 32:
                raise RuntimeError("only 32-bit screens are read")
            return Image(img.width, img.height, img.bytes_per_line,
                         ctypes.string_at(img.data, img.bytes_per_line * img.height))
        finally:
            _x11.XDestroyImage(image)

    def press(self, *keysyms):
        """Presses the keys in order and lets them go in reverse order, as a
        chord ("Control_L", "Shift_L", "v"); returns when the server has the
        events."""
        codes = []
        for name in keysyms:
            code = _x11.XKeysymToKeycode(self._display, _x11.XStringToKeysym(name.encode()))
            if not code:
                raise RuntimeError("no key for " + name)
            codes.append(code)
        for code in codes:
            _xtst.XTestFakeKeyEvent(self._display, code, True, 0)
        for code in reversed(codes):
            _xtst.XTestFakeKeyEvent(self._display, code, False, 0)
        _x11.XFlush(self._display)

    def cost_of(self, action, times=20):
        """The mean time of one call of `action`, in milliseconds."""
        start = time.monotonic()
        for _ in range(times):
            action()
        return (time.monotonic() - start) * 1000 / times

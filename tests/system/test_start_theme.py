"""The window at start shows the theme the page will paint from its first
frame: a dark start is never a light or empty surface while the page loads,
and a light start never flashes dark. The screen is sampled straight from
the X server from before the program starts until its page has painted."""

import os
import shutil
import time

import desktop
import test_picker
from screen_frames import ScreenFrames

# A window counts as shown once this many sampled pixels are not the root's
# marker colour (the picker covers about 8,000 at the sampling step).
SHOWN_PIXELS = 500


def frames_of_a_start(testcase, x, screen):
    """Starts the program and samples the screen until its page has painted
    and for a moment after; gives the frames in which the window shows."""
    program = desktop.Program(testcase.processes, x.env)
    frames, painted_at = [], None
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        frame = screen.sample()
        if frame.pixels >= SHOWN_PIXELS:
            frames.append(frame)
            if painted_at is None and frame.colours > 8:
                painted_at = frame.at
        if painted_at is not None and frame.at - painted_at > 0.4:
            break
    testcase.processes.stop(program.proc)
    desktop.wait_until(lambda: screen.sample().pixels < SHOWN_PIXELS, message="the window gone")
    testcase.assertIsNotNone(painted_at, "the page never painted")
    return frames


class StartTheme(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        # No window manager: nothing else is drawn on the screen.
        self.x = desktop.XServer(self.processes, window_manager=False)
        self.screen = ScreenFrames(self.x.display)
        self.addCleanup(self.screen.close)
        self.gtk_settings = os.path.join(self.x.env["XDG_CONFIG_HOME"], "gtk-3.0")

    def start_with(self, theme, desktop_dark=False):
        shutil.rmtree(os.path.join(desktop.data_home(self.x.env), test_picker.APP_ID), ignore_errors=True)
        shutil.rmtree(self.gtk_settings, ignore_errors=True)
        if desktop_dark:
            os.makedirs(self.gtk_settings)
            with open(os.path.join(self.gtk_settings, "settings.ini"), "w") as f:
                f.write("[Settings]\ngtk-application-prefer-dark-theme=1\n")
        if theme is not None:
            test_picker.seed_storage(self.x.env, {test_picker.CONFIG_KEY: {"theme": theme}})
        return frames_of_a_start(self, self.x, self.screen)

    def test_every_frame_is_in_the_theme_the_page_resolves(self):
        cases = [
            ("dark", False, "dark"),  # chosen in the settings, on a light desktop
            ("system", True, "dark"),  # following a dark desktop
            (None, True, "dark"),  # a first start on a dark desktop
            ("light", True, "light"),  # chosen light on a dark desktop: never a dark flash
        ]
        for theme, desktop_dark, expected in cases:
            with self.subTest(theme=theme, desktop_dark=desktop_dark):
                frames = self.start_with(theme, desktop_dark)
                before_paint = [f for f in frames if f.colours == 1]
                if expected == "dark":
                    wrong = [f for f in frames if f.light_share > 0.2]
                else:
                    wrong = [f for f in frames if f.light_share < 0.8]
                self.assertEqual(wrong, [], f"{len(frames)} frames, {len(before_paint)} before the page painted")
                # The surface before the page paints is the page's own background.
                self.assertTrue(before_paint, "no frame before the page painted")
                for frame in before_paint:
                    self.assertEqual(frame.only, (9, 9, 11) if expected == "dark" else (248, 250, 252), frame)


if __name__ == "__main__":
    desktop.main()

"""The executable's command line, run as a user runs it from a terminal: the
answers of --help and --version, and a clear error for what it does not
understand. None of these may start the UI, so they run with no display and
no session bus at all: a start of GTK would fail loudly there."""

import os
import subprocess

import desktop


def run(*args):
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    return subprocess.run([desktop.PROGRAM, *args], env=env, capture_output=True, text=True, timeout=20)


class CommandLine(desktop.DesktopTestCase):
    def test_help_and_version_answer_on_standard_output(self):
        for args in (["--help"], ["-h"], ["--help", "--no-such-option"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")
                self.assertTrue(result.stdout.startswith("Usage: quillane-desktop [OPTION]...\n"), result.stdout)
                for option in ("--hidden", "--help", "--version"):
                    self.assertIn(option, result.stdout)
        result = run("--version")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "quillane-desktop 1.0.1\n", ""))

    def test_what_it_does_not_understand_is_a_usage_error(self):
        for args, message in [(["--bogus"], "unknown option '--bogus'"),
                              (["--hidden", "-x"], "unknown option '-x'"),
                              (["--version=2"], "option '--version' takes no value"),
                              (["notes.txt"], "unexpected argument 'notes.txt'")]:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, "")
                self.assertEqual(result.stderr, f"quillane-desktop: {message}\n"
                                 "Try 'quillane-desktop --help' for more information.\n")

    def test_a_full_standard_output_is_a_failure(self):
        with open("/dev/full", "w") as full:
            result = subprocess.run([desktop.PROGRAM, "--version"], stdout=full, stderr=subprocess.PIPE,
                                    timeout=20)
        self.assertNotEqual(result.returncode, 0)


if __name__ == "__main__":
    desktop.main()

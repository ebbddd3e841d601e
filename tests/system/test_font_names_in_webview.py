"""The shell narrows the page's font lists to the families fontconfig has
(platform/fonts); for that to show the same fonts, the webview must treat
other platforms' system font names ("-apple-system", "ui-monospace", ...) as
plain family names, not resolve them to a font of its own. Checked in the
real webview: each name, where no font has it, leaves the next family of the
list in charge."""

import json
import os
import shutil
import subprocess

import desktop

HARNESS = os.path.join(desktop.BUILD_DIR, "tests", "webview-harness")
PAGE = os.path.join(desktop.SOURCE_DIR, "tests", "system", "pages", "fonts")
NAMES = ["-apple-system", "BlinkMacSystemFont", "ui-monospace", "ui-sans-serif", "ui-serif", "SFMono-Regular"]


def installed(name):
    result = subprocess.run(["fc-list", ":family=" + name, "family"], capture_output=True, text=True, timeout=30)
    return bool(result.stdout.strip())


class FontNamesInWebview(desktop.DesktopTestCase):
    def test_other_platforms_system_font_names_are_plain_families(self):
        names = [name for name in NAMES if not installed(name)]
        if not names:
            self.skipTest("every name is an installed font here")
        page = os.path.join(self.tmp, "page")
        shutil.copytree(PAGE, page)
        with open(os.path.join(page, "names.js"), "w") as f:
            f.write("window.fontNames = " + json.dumps(names) + ";\n")
        x = desktop.XServer(self.processes, window_manager=False)
        result = subprocess.run([HARNESS, page, "60"], env=x.env, capture_output=True, text=True, timeout=90)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr[-2000:])
        widths = {}
        for line in result.stdout.splitlines():
            parts = line.rsplit(" ", 2)
            if line.startswith(("serif ", "monospace ")):
                widths[line.split(" ")[0]] = line.split(" ")[1]
            elif len(parts) == 3 and parts[0] in names:
                widths[parts[0]] = (parts[1], parts[2])
        self.assertIn("serif", widths, result.stdout)
        self.assertNotEqual(widths["serif"], widths["monospace"], "the two fallbacks must differ to tell anything")
        for name in names:
            self.assertEqual(widths.get(name), (widths["serif"], widths["monospace"]),
                             f"{name} resolved to a font of its own: the shell must keep it in the page's lists")


if __name__ == "__main__":
    desktop.main()

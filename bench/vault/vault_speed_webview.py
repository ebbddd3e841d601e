#!/usr/bin/env python3
"""Speed of the Secret Vault inside the real webview (WebKitGTK's Web
Cryptography): the harness page built in vault benchmark mode, loaded by the
webview harness under Xvfb. Prints the figures the page reports.

Usage (from the repository, after building the harness into a build folder):
    QUILLANE_BUILD_DIR=build tests/support/isolated-session \\
        python3 bench/vault/vault_speed_webview.py
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "logic"))

from logic_speed_webview import run_in_webview  # noqa: E402

if __name__ == "__main__":
    sys.exit(run_in_webview("vault", timeout=180))

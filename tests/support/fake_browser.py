"""A stand-in default browser: a desktop entry registered for http, https and
mailto in the isolated session, which appends every URL it is asked to open to
a file. It shows what the program hands to the desktop's URL opener."""

import os
import stat


def install(env, log_path):
    data = env.get("XDG_DATA_HOME") or os.path.join(env["HOME"], ".local", "share")
    config = env.get("XDG_CONFIG_HOME") or os.path.join(env["HOME"], ".config")
    apps = os.path.join(data, "applications")
    os.makedirs(apps, exist_ok=True)
    os.makedirs(config, exist_ok=True)
    script = os.path.join(apps, "quillane-test-browser.sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log_path + "'\n")
    os.chmod(script, stat.S_IRWXU)
    with open(os.path.join(apps, "quillane-test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test Browser\nExec=" + script + " %u\n"
                "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\nNoDisplay=true\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for scheme in ("http", "https", "mailto"):
            f.write(f"x-scheme-handler/{scheme}=quillane-test-browser.desktop\n")


def opened(log_path):
    if not os.path.exists(log_path):
        return []
    with open(log_path) as f:
        return [line.strip() for line in f if line.strip()]

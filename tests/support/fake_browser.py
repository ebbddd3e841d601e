"""A stand-in default browser: a desktop entry registered for http, https and
mailto in the isolated session, which appends every URL it is asked to open to
a file. It shows what the program hands to the desktop's URL opener."""

import os
import stat


def applications_dir(env):
    data = env.get("XDG_DATA_HOME") or os.path.join(env["HOME"], ".local", "share")
    return os.path.join(data, "applications")


def register_default_handler(env, entry_id, name, script_text, schemes):
    """Writes a launcher script and its desktop entry into the session's XDG
    data folder and makes it the default handler of `schemes` in mimeapps.list,
    the way GIO looks a URL's handler up. The script gets the URL as $1."""
    config = env.get("XDG_CONFIG_HOME") or os.path.join(env["HOME"], ".config")
    apps = applications_dir(env)
    os.makedirs(apps, exist_ok=True)
    os.makedirs(config, exist_ok=True)
    script = os.path.join(apps, entry_id + ".sh")
    with open(script, "w") as f:
        f.write("#!/bin/sh\n" + script_text)
    os.chmod(script, stat.S_IRWXU)
    mime = "".join(f"x-scheme-handler/{scheme};" for scheme in schemes)
    with open(os.path.join(apps, entry_id + ".desktop"), "w") as f:
        f.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={script} %u\nMimeType={mime}\nNoDisplay=true\n")
    with open(os.path.join(config, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\n")
        for scheme in schemes:
            f.write(f"x-scheme-handler/{scheme}={entry_id}.desktop\n")


def install(env, log_path):
    register_default_handler(env, "quillane-test-browser", "Test Browser",
                             "printf '%s\\n' \"$1\" >> '" + log_path + "'\n", ("http", "https", "mailto"))


def opened(log_path):
    if not os.path.exists(log_path):
        return []
    with open(log_path) as f:
        return [line.strip() for line in f if line.strip()]

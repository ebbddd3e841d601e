"""What the program keeps on disk is the user's alone: the page's storage
(the clipboard history and its images) and the webview's cache live in
folders only the user can enter, also when an earlier run left them open,
and a bridge token that others could read is never used."""

import os
import stat
import time

import desktop
from test_listeners import ACCEPTED, REJECTED, send_report, token_file
from test_picker import APP_ID, CLIPS_KEY, colour_count, seed_storage, stored_clips


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class PrivateFiles(desktop.DesktopTestCase):
    def test_storage_cache_and_token_are_private(self):
        x = desktop.XServer(self.processes, window_manager=False)
        env = x.env
        data = os.path.join(desktop.data_home(env), APP_ID)
        cache = os.path.join(env["XDG_CACHE_HOME"], APP_ID)
        # As an earlier version left them: open to every local user.
        now = int(time.time() * 1000)
        clip = {"id": f"local_{now}_kept", "user_id": "local", "content": "a note from before", "content_hash": "b" * 64,
                "source_domain": "app:Terminal", "is_pinned": False, "is_secret": False, "use_count": 1,
                "clip_type": "text", "collection_id": None, "tags": ["desktop"], "metadata": None,
                "created_at": str(now), "last_copied_at": str(now)}
        seed_storage(env, {CLIPS_KEY: [clip]})
        os.makedirs(cache, exist_ok=True)
        for folder in (data, cache):
            os.chmod(folder, 0o755)
        planted = "p" * 64
        path = token_file(env)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(planted)
        os.chmod(path, 0o644)

        program = desktop.Program(self.processes, env)
        window = desktop.wait_until(lambda: x.find_windows(class_name="quillane-desktop", only_visible=True),
                                    timeout=30, message="the main window")[0]
        desktop.wait_until(lambda: colour_count(x, window) > 8, timeout=30, message="the page rendered")
        token = desktop.wait_until(lambda: (open(path).read() != planted and open(path).read()), timeout=20,
                                   message="a fresh token")

        self.assertEqual((mode(data), mode(cache)), (0o700, 0o700))
        self.assertEqual(mode(path), 0o600)
        self.assertRegex(token, r"^[0-9a-f]{64}$")
        self.assertEqual(send_report(planted, {"text": "from someone else"}), REJECTED)
        self.assertEqual(send_report(token, {"text": "from the companion", "source": "org.gnome.Terminal"}), ACCEPTED)
        # The history written before is still there, and the report joins it.
        clips = desktop.wait_until(lambda: len(stored_clips(env)) == 2 and stored_clips(env), timeout=15,
                                   message="the report in the history")
        self.assertEqual([c["content"] for c in clips], ["from the companion", "a note from before"])
        self.assertIsNone(program.proc.poll())


if __name__ == "__main__":
    desktop.main()

"""The Secret Vault on the real program against the stand-in service, as a
user would live it: a copied API key is held back, saved to the vault with
the master passphrase (a wrong one first), and the service keeps only
ciphertext that the dashboard's key opens; revealed again with the
passphrase it is copied to the clipboard together with the password-manager
hint, read back with xclip, and the clipboard is empty 30 s later."""

import json
import os
import time

import desktop
import standin
from signin_session import StandInDesktop
from test_picker import CONFIG_KEY, activate, read_storage, seed_storage, start_source_window

PASSPHRASE = "staple battery horse correct"
API_KEY = "sk_live_51HxQvB2eZvKYlo2C8nR4tWq9pLmX3aZ"
EMAIL = "vault@example.test"
HINT = "x-kde-passwordManagerHint"


class VaultJourney(StandInDesktop):
    def setUp(self):
        super().setUp()
        session = self.service.account(EMAIL)
        self.service.control("POST", "vault/enable", {"email": EMAIL, "passphrase": PASSPHRASE})
        seed_storage(self.x.env, {"quillane_desktop_session_v1": session, CONFIG_KEY: {"serverUrl": self.service.origin}})

    def submit_passphrase(self, text):
        self.page.find("password text", "Master Vault Passphrase")
        self.x.key("ctrl+a")
        self.type(text)
        self.x.key("Return")

    def clipboard_targets(self):
        return self.x.clipboard_targets()

    def test_save_reveal_copy_and_clear(self):
        self.start()
        source = start_source_window(self, self.x)
        activate(self.x, source)

        self.x.copy_text(API_KEY, self.processes)
        self.page.wait_for_text("Detected Stripe Live Key (blocked from plaintext)")
        self.page.press("push button", "Save to Secret Vault")
        self.page.wait_for_text("Encrypt & Save Stripe Live Key")
        self.submit_passphrase(PASSPHRASE + "!")
        self.page.wait_for_text("Incorrect Master Passphrase.", timeout=30)
        self.assertEqual(self.service.live_clips(EMAIL), [])
        self.submit_passphrase(PASSPHRASE)
        self.page.wait_for_text('Encrypted & moved "Stripe Live Key" to Secret Vault!', timeout=30)

        [stored] = self.service.live_clips(EMAIL)
        self.assertTrue(stored["is_secret"])
        self.assertTrue(stored["content"].startswith("enc:v2:"), stored["content"])
        self.assertNotIn(API_KEY, json.dumps(self.service.clips(EMAIL)))
        self.assertEqual(self.service.control("POST", "vault/open", {"email": EMAIL, "payload": stored["content"]}),
                         {"plaintext": API_KEY})
        self.assertNotIn(API_KEY, json.dumps(read_storage(self.x.env)))

        # Locked again, a wrong passphrase leaves it locked; the right one reveals.
        self.open_settings()
        self.page.press("push button", "Lock Vault")
        self.page.wait_for_text("Secret Vault locked — key wiped from memory")
        self.page.press("push button", "Back to Clips")
        self.page.press("push button", "Unlock & decrypt secret")
        self.page.wait_for_text("Enter your Master Vault Passphrase")
        self.submit_passphrase("not the passphrase")
        self.page.wait_for_text("Incorrect Master Passphrase.", timeout=30)
        self.assertFalse(self.page.find_all("push button", contains="Copy Secret"))
        self.submit_passphrase(PASSPHRASE)
        self.page.find("push button", "Reveal", timeout=30)
        self.assertNotIn(API_KEY, self.page.text())
        self.page.press("push button", "Reveal")
        self.page.wait_for_text(API_KEY)

        self.page.press("push button", "Copy Secret (30s auto-clear)")
        copied = time.monotonic()
        desktop.wait_until(lambda: HINT in self.clipboard_targets(), message="the secret with its hint on the clipboard")
        self.assertEqual(self.x.clipboard_text(), API_KEY)
        hint = self.x.run(["xclip", "-selection", "clipboard", "-o", "-t", HINT], timeout=5)
        self.assertEqual(hint.stdout, "secret")
        self.page.wait_for_text("Clipboard clears in")
        # Nothing of the revealed secret entered the history.
        self.assertNotIn(API_KEY, json.dumps(read_storage(self.x.env)))

        desktop.wait_until(lambda: self.x.clipboard_text() == "", timeout=45, message="the clipboard emptied")
        self.assertGreaterEqual(time.monotonic() - copied, 28)
        self.assertNotIn(HINT, self.clipboard_targets())
        self.assertIsNone(self.program.poll())


if __name__ == "__main__":
    desktop.main()

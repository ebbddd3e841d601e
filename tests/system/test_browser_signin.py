"""Browser sign-in on the real program with headless Chromium as the
session's default browser. The stand-in's "/desktop/auth" page posts the
session to the program's loopback listener the way the product's site does
(a CORS preflight, then the POST), so the browser itself applies what the
listener answers: a page with another state is refused and the sign-in's
time-out still fires (180 s in the shipped program; the build for the
stand-in names a shorter one in its settings, so that the test need not wait
three minutes); the real page signs the program in."""

import time

import chromium_browser
import desktop
import standin
from signin_session import StandInDesktop, stored_session


class BrowserSignIn(StandInDesktop):
    uses_browser = True

    def test_browser_sign_in_with_the_right_state_and_refusal_of_another(self):
        self.service.control("POST", "users", {"email": "ada@example.test", "password": "unused pass"})
        # A page that is not the one the program opened posts another state.
        self.service.control("POST", "browser-sign-in", {"email": "ada@example.test", "stateOverride": "f" * 48})
        self.start()
        self.open_settings()
        started = time.monotonic()
        self.page.press("push button", "Continue with Google")
        self.page.wait_for_text("Complete Google Sign-In in your browser")
        outcome = desktop.wait_until(lambda: self.service.control("GET", "browser-outcomes")["outcomes"], timeout=60,
                                     message="the browser page's outcome")[0]
        self.assertEqual((outcome["status"], outcome["body"]), (403, {"error": "Invalid state nonce"}), outcome)
        opened = chromium_browser.opened(self.opened_log)
        self.assertEqual(len(opened), 1)
        self.assertTrue(opened[0].startswith(self.service.origin + "/desktop/auth?port="), opened)
        self.assertTrue(opened[0].endswith("&provider=google"), opened)
        self.assertIsNone(stored_session(self.x.env))
        # The refused page changes nothing: the sign-in still times out, and not before its time.
        time_out = standin.settings()["browserSignInTimeoutMs"] / 1000
        self.page.wait_for_text('Google Sign-In timed out. Click "Continue with Google" to try again.',
                                timeout=max(1, time_out + 60 - (time.monotonic() - started)))
        self.assertGreaterEqual(time.monotonic() - started, time_out - 1)
        self.assertIsNone(stored_session(self.x.env))

        # The real page: the browser reads the listener's answer and the program comes up signed in.
        self.service.control("POST", "browser-sign-in", {"email": "ada@example.test"})
        self.page.press("push button", "Continue with Google")
        outcomes = desktop.wait_until(lambda: (o := self.service.control("GET", "browser-outcomes")["outcomes"])[1:] and o,
                                      timeout=60, message="the second page's outcome")
        self.assertEqual((outcomes[1]["ok"], outcomes[1]["status"], outcomes[1]["body"]), (True, 200, {"success": True}))
        self.page.wait_for_text("Signed in with Google as ada@example.test")
        session = desktop.wait_until(lambda: stored_session(self.x.env), message="the stored session")
        self.assertEqual(session["user"]["email"], "ada@example.test")
        self.assertEqual(session["serverUrl"], self.service.origin)
        self.assertTrue(session["accessToken"])


if __name__ == "__main__":
    desktop.main()

"""E-mail sign-in on the real program, as a user would, against the stand-in
service: a refusal with the server's message, a sign-in that stores the
session, and a sign-up that awaits confirmation."""

import json
import time

import desktop
from signin_session import StandInDesktop, stored_session
from test_picker import read_storage


class EmailSignIn(StandInDesktop):
    def test_email_sign_in_refusal_success_and_confirmation(self):
        self.service.control("POST", "users", {"email": "grace@example.test", "password": "correct horse"})
        self.start()
        self.open_settings()
        self.fill("entry", "Email", "grace@example.test")
        # The form's own check stops a password shorter than 6 characters: nothing is sent.
        self.service.control("DELETE", "requests")
        self.fill("password text", "Password", "short")
        self.page.press("push button", "Sign In & Sync")
        time.sleep(1.0)
        self.assertNotIn("POST /api/extension/auth", self.service.control("GET", "requests")["counts"])
        self.fill("password text", "Password", "wrong horse")
        self.page.press("push button", "Sign In & Sync")
        self.page.wait_for_text("Invalid email or password")
        self.assertIsNone(stored_session(self.x.env))

        self.fill("password text", "Password", "correct horse")
        self.page.press("push button", "Sign In & Sync")
        self.page.wait_for_text("Signed in as grace@example.test")
        session = desktop.wait_until(lambda: stored_session(self.x.env), message="the stored session")
        self.assertEqual(session["user"]["email"], "grace@example.test")
        self.assertEqual(session["serverUrl"], self.service.origin)
        self.assertNotIn("correct horse", json.dumps(read_storage(self.x.env)))

        # Signed out again, a sign-up that needs confirmation says so.
        self.open_settings()
        self.page.press("push button", "Sign out")
        self.page.wait_for_text("Signed out (local capture still active)")
        self.service.settings(requireEmailConfirmation=True)
        self.page.press("page tab", "Create Account")
        self.fill("entry", "Email", "new@example.test")
        self.fill("password text", "Password", "brand new pass")
        self.page.press("push button", "Create Account & Sync")
        self.page.wait_for_text("Check your email to confirm your account, then sign in.")
        self.assertIsNone(stored_session(self.x.env))


if __name__ == "__main__":
    desktop.main()

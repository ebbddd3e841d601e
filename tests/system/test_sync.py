"""Two machines signed in to one account, as a user lives it: each its own X
display, home and session bus, running the program built for the stand-in
service. Copies on one appear on the other through the realtime feed; a
deletion on one removes the clip on the other; with the service down, copies
stay local and upload when it returns; with the feed gone, the 6-second
cadence keeps both in step; bad answers lose nothing."""

import os

import desktop
import standin
from sync_machines import Machine

EMAIL = "two.machines@example.test"


class TwoMachines(desktop.DesktopTestCase):
    def setUp(self):
        super().setUp()
        self.service = standin.StandIn(self.processes, os.path.join(self.tmp, "service.sqlite"))
        # Each machine signed in on its own, with tokens of its own.
        self.first = Machine(self.processes, self.tmp, "first", self.service.account(EMAIL)).start()
        self.second = Machine(self.processes, self.tmp, "second", self.service.account(EMAIL)).start()
        self.wait_for_feed(2)

    def wait_for_feed(self, count):
        desktop.wait_until(lambda: len(self.service.realtime_channels()) >= count, timeout=30,
                           message=f"{count} realtime channels joined")

    def server_contents(self):
        return [clip["content"] for clip in self.service.live_clips(EMAIL)]

    def test_copies_and_deletions_reach_the_other_machine_through_the_feed(self):
        first, second = self.first, self.second
        # Any list request now takes longer than the waits below: what arrives
        # in time came through the feed, not through a sync.
        self.service.fault(path="/api/clips", method="GET", mode="slow", delayMs=25_000)
        for text in ("first copy on the first machine", "second copy on the first machine"):
            first.copy(text)
            second.wait_for(lambda clips: text in [c["content"] for c in clips], f"{text!r}", timeout=12)
        clip = next(c for c in second.clips() if c["content"] == "second copy on the first machine")
        self.assertFalse(clip["id"].startswith("local_"), clip)
        self.assertEqual(sorted(self.server_contents()),
                         ["first copy on the first machine", "second copy on the first machine"])

        second.copy("a copy on the second machine")
        first.wait_for(lambda clips: clips and clips[0]["content"] == "a copy on the second machine",
                       "the second machine's copy first", timeout=12)

        # Moved to the trash on the first machine, gone from the second.
        first.delete_first_clip()
        second.wait_for(lambda clips: "a copy on the second machine" not in [c["content"] for c in clips],
                        "the deletion", timeout=12)
        self.assertNotIn("a copy on the second machine", self.server_contents())
        self.assertEqual(len(second.clips()), 2)

    def test_copies_stay_local_while_the_service_is_down_and_upload_when_it_returns(self):
        first, second = self.first, self.second
        self.service.stop()
        first.copy("copied while the service was down")
        clip = first.wait_for(lambda clips: clips and clips[0]["content"] == "copied while the service was down"
                              and clips, "the local capture")[0]
        self.assertTrue(clip["id"].startswith("local_"), clip)

        self.service.start()
        # Back: the next sync of the first machine uploads it, the second hears of it.
        second.wait_for(lambda clips: "copied while the service was down" in [c["content"] for c in clips],
                        "the upload after the return", timeout=40)
        first.wait_for(lambda clips: not clips[0]["id"].startswith("local_"), "the local entry replaced")
        self.assertEqual(self.server_contents(), ["copied while the service was down"])

    def test_without_the_feed_the_six_second_cadence_keeps_both_in_step(self):
        first, second = self.first, self.second
        self.service.settings(refuseRealtime=True)
        self.assertEqual(self.service.drop_realtime(), 2)
        first.copy("copied with the feed down")
        second.wait_for(lambda clips: "copied with the feed down" in [c["content"] for c in clips],
                        "the copy through the cadence", timeout=30)
        # No channel was joined meanwhile: the second machine's timer fetched it.
        self.assertEqual(self.service.realtime_channels(), [])

        self.service.settings(refuseRealtime=False)
        second.copy("copied after the feed came back")
        first.wait_for(lambda clips: clips and clips[0]["content"] == "copied after the feed came back",
                       "the copy after the feed returned", timeout=30)

    def test_bad_answers_lose_nothing_and_the_window_stays_responsive(self):
        first = self.first
        # Uploads are refused throughout, so this copy stays a local clip.
        refuse_uploads = {"path": "/api/clips/sync", "method": "POST", "mode": "status", "status": 503}
        self.service.fault(**refuse_uploads)
        first.copy("kept through every bad answer")
        first.wait_for(lambda clips: clips and clips[0]["content"] == "kept through every bad answer",
                       "the local capture")
        for rule in ({"mode": "non-json"}, {"mode": "missing-fields"}, {"mode": "many-clips", "count": 10_000},
                     {"mode": "never"}):
            self.service.clear_faults()
            self.service.fault(**refuse_uploads)
            self.service.fault(path="/api/clips", method="GET", **rule)
            requests = self.service.control("GET", "requests")["counts"].get("GET /api/clips", 0)
            first.bring_up_picker()  # the picker coming up starts a sync
            desktop.wait_until(lambda: self.service.control("GET", "requests")["counts"].get("GET /api/clips", 0)
                               > requests, timeout=20, message=f"a sync answered with {rule}")
            first.copy(f"copied after {rule['mode']}")
            first.wait_for(lambda clips: clips and clips[0]["content"] == f"copied after {rule['mode']}",
                           f"a capture after {rule['mode']}", timeout=15)
            contents = first.contents()
            self.assertIn("kept through every bad answer", contents)
            self.assertLessEqual(len(contents), 250)
        self.assertIsNone(first.program.poll())


if __name__ == "__main__":
    desktop.main()

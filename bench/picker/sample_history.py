"""A realistic stored history for screenshots and benchmarks: every kind of
card (text, link, code in several languages, colours, JSON, a timestamp, a
UI snip with its snapshot, an image, pinned clips and vault secrets)."""

import base64
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "system"))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "support"))
import desktop  # noqa: E402
import test_picker  # noqa: E402


def data_url(png):
    return "data:image/png;base64," + base64.b64encode(png).decode()


def snapshot_png():
    """A small picture of a pricing card: a blue header over a white body."""
    def pixel(x, y):
        if y < 14:
            return (37, 99, 235)
        if 20 <= y <= 24 and 8 <= x <= 60:
            return (148, 163, 184)
        return (255, 255, 255)
    return test_picker.png_bytes(96, 76, pixel)


def photo_png():
    def pixel(x, y):
        return (min(255, 40 + x * 2), min(255, 90 + y), 200 - min(150, x))
    return test_picker.png_bytes(96, 76, pixel)


BASE = [
    dict(content="def resize(image, width):\n    ratio = width / image.width\n    return image.resize((width, int(image.height * ratio)))",
         clip_type="code", source_domain="app:VS Code", age=20),
    dict(content="https://developer.mozilla.org/en-US/docs/Web/API/Clipboard_API", clip_type="link",
         source_domain="app:Firefox", age=95),
    dict(content="#2563EB", source_domain="app:Figma", age=240),
    dict(content="ciphertext", is_secret=True, is_pinned=True, secret_label="Stripe Live Key",
         encryption_version="v2", source_domain="app:Terminal", age=600),
    dict(content="<div> Pricing card — Pro plan", clip_type="component", source_domain="stripe.com", age=1300,
         metadata={"componentHtml": '<div class="ql-1"><h3 class="ql-2">Pro</h3><p>$12 / month</p></div>',
                   "componentCss": ".ql-1 { padding: 16px; border-radius: 12px; } .ql-2 { font-size: 18px; }"}),
    dict(content='{"name": "quillane", "version": "1.0.1", "private": true}', source_domain="app:Terminal", age=3000),
    dict(content="docker compose up -d --build", clip_type="code", source_domain="app:Terminal", age=5400),
    dict(content="Clipboard Image (1920x1080)", clip_type="image", source_domain="app:Files", age=9000),
    dict(content="Standup moved to 10:30 — bring the Q3 roadmap notes and the release checklist.",
         is_pinned=True, source_domain="app:Slack", age=20000),
    dict(content="1767225600", source_domain="app:Terminal", age=90000),
    dict(content="SELECT id, email FROM users WHERE created_at > now() - interval '7 days';", clip_type="code",
         source_domain="app:JetBrains IDE", age=200000),
]


def sample_history(count=len(BASE)):
    """`count` clips, newest first; past the hand-written ones they repeat with small changes."""
    now = int(time.time() * 1000)
    snapshot, photo = data_url(snapshot_png()), data_url(photo_png())
    clips = []
    for i in range(count):
        base = dict(BASE[i % len(BASE)])
        age = base.pop("age") + i * 7
        if i >= len(BASE):
            base["content"] = f"{base['content']} {i}" if base.get("clip_type") != "image" else base["content"]
        metadata = base.pop("metadata", None)
        if base.get("clip_type") == "component":
            metadata = dict(metadata, thumbnailBase64=snapshot)
        if base.get("clip_type") == "image":
            metadata = {"imageBase64": photo, "width": 1920, "height": 1080, "mimeType": "image/png"}
        if base.get("clip_type") == "link":
            metadata = {"href": base["content"], "sourceUrl": base["content"]}
        clip = {
            "id": f"local_{now - i}_{i:05d}", "user_id": "local", "content_hash": f"{i:064x}",
            "is_pinned": False, "is_secret": False, "use_count": 1, "clip_type": "text", "collection_id": None,
            "tags": ["desktop"], "metadata": metadata,
            "created_at": str(now - age * 1000), "last_copied_at": str(now - age * 1000),
        }
        clip.update(base)
        clips.append(clip)
    return clips

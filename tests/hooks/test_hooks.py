"""The ready hooks, run as Varnok runs them, against local peers: an HTTP
server that keeps each request, an SMTP server that keeps each mail (reached
through msmtp, as a sendmail), and peers that never answer.

    python3 test_hooks.py HOOKS_FOLDER [unittest arguments]
"""

import asyncio
import base64
import email
import email.header
import email.policy
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

from aiosmtpd.smtp import SMTP

HOOKS = os.path.abspath(sys.argv.pop(1))
STAMP = "2008-03-05(09-07-03)"
TOKEN = "tk_secret-3f9a"
# Longer than any hook should take, so that a hook without a time limit fails
# the test instead of hanging it.
GUARD_SECONDS = 55


class Recorder(http.server.BaseHTTPRequestHandler):
    """Keeps each request; refuses those to /refuse."""

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        self.server.requests.append({"method": self.command, "path": self.path,
                                     "headers": self.headers, "body": body})
        self.send_response(403 if self.path.startswith("/refuse") else 200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_PUT = do_POST

    def log_message(self, *args):
        pass


class MailSink:
    """An SMTP server on its own thread that keeps each mail."""

    def __init__(self):
        self.mails = []
        self.loop = asyncio.new_event_loop()
        ready = threading.Event()
        threading.Thread(target=self.serve, args=(ready,), daemon=True).start()
        if not ready.wait(GUARD_SECONDS):
            raise RuntimeError("the SMTP server did not start")

    def serve(self, ready):
        asyncio.set_event_loop(self.loop)
        server = self.loop.run_until_complete(
            self.loop.create_server(lambda: SMTP(self), "127.0.0.1", 0))
        self.port = server.sockets[0].getsockname()[1]
        ready.set()
        self.loop.run_forever()

    async def handle_DATA(self, server, session, envelope):
        self.mails.append(envelope)
        return "250 OK"


def silent_peer():
    """A port that takes connections and never says a word."""
    peer = socket.socket()
    peer.bind(("127.0.0.1", 0))
    peer.listen(16)
    return peer


def setUpModule():
    global http_server, mail_sink, silence, files
    http_server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Recorder)
    http_server.requests = []
    threading.Thread(target=http_server.serve_forever, daemon=True).start()
    mail_sink = MailSink()
    silence = silent_peer()
    files = tempfile.TemporaryDirectory()
    # A folder name that JSON, curl's config and the mail must all carry whole.
    folder = os.path.join(files.name, '前門 "east" \\ it\'s')
    os.mkdir(folder)
    make = ["ffmpeg", "-nostdin", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10"]
    snapshot = os.path.join(folder, STAMP + ".jpg")
    clip = os.path.join(folder, STAMP + ".avi")
    subprocess.run(make + ["-frames:v", "1", snapshot], check=True)
    subprocess.run(make + ["-t", "2", "-c:v", "rawvideo", "-pix_fmt", "bgr24", clip], check=True)
    files.snapshot, files.clip = snapshot, clip


def tearDownModule():
    http_server.shutdown()
    silence.close()
    files.cleanup()


def url(path):
    return f"http://127.0.0.1:{http_server.server_address[1]}{path}"


def decoded(header):
    return str(email.header.make_header(email.header.decode_header(header)))


def jpeg_size(picture):
    """The width and height an independent decoder reads in a JPEG, which it
    must decode without a complaint."""
    with tempfile.NamedTemporaryFile(suffix=".jpg") as f:
        f.write(picture)
        f.flush()
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name,width,height",
                                "-of", "json", f.name], capture_output=True, check=True, text=True)
        decode = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", f.name, "-f", "null", "-"],
                                capture_output=True, text=True)
    stream = json.loads(probe.stdout)["streams"][0]
    if stream["codec_name"] != "mjpeg" or decode.returncode != 0 or decode.stderr:
        return None
    return stream["width"], stream["height"]


class HookTest(unittest.TestCase):
    """Runs a hook in a home of its own, with curl behind a wrapper that
    writes down its arguments, and checks that nothing is left in TMPDIR."""

    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        self.config = os.path.join(self.home.name, ".config", "varnok", "hooks.conf")
        os.makedirs(os.path.dirname(self.config))
        self.tmp = os.path.join(self.home.name, "tmp")
        os.mkdir(self.tmp)
        bin_folder = os.path.join(self.home.name, "bin")
        os.mkdir(bin_folder)
        self.curl_arguments = os.path.join(self.home.name, "curl-arguments")
        wrapper = os.path.join(bin_folder, "curl")
        with open(wrapper, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >>'{self.curl_arguments}'\nexec {shutil.which('curl')} \"$@\"\n")
        os.chmod(wrapper, 0o755)
        self.path = bin_folder + os.pathsep + os.environ["PATH"]
        http_server.requests.clear()
        mail_sink.mails.clear()

    def environment(self, settings):
        return {"PATH": self.path, "HOME": self.home.name, "TMPDIR": self.tmp, "LANG": "C.UTF-8", **settings}

    def start(self, hook, settings, *arguments):
        return subprocess.Popen([os.path.join(HOOKS, hook), *arguments], env=self.environment(settings),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True, start_new_session=True)

    def run_hook(self, hook, settings, *arguments):
        process = self.start(hook, settings, *arguments)
        try:
            _, error = process.communicate(timeout=GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise
        self.assertEqual(os.listdir(self.tmp), [], f"{hook} left files behind")
        return process.returncode, error

    def write_config(self, text, mode):
        with open(self.config, "w") as f:
            f.write(text)
        os.chmod(self.config, mode)

    def assert_token_hidden(self):
        with open(self.curl_arguments) as f:
            arguments = f.read()
        self.assertNotIn(TOKEN, arguments)
        self.assertNotIn("127.0.0.1", arguments, "the address is hidden as well")


def settings_for(hook, events="snapshot clip-start clip-end recording-end change camera-lost"):
    if hook == "ntfy":
        return {"VARNOK_NTFY_URL": url("/varnok"), "VARNOK_NTFY_TOKEN": TOKEN, "VARNOK_HOOK_EVENTS": events}
    if hook == "webhook":
        return {"VARNOK_WEBHOOK_URL": url("/hook"), "VARNOK_WEBHOOK_TOKEN": TOKEN, "VARNOK_HOOK_EVENTS": events}
    return {"VARNOK_MAIL_TO": "guard@example.org", "VARNOK_MAIL_FROM": "Varnok <varnok@example.org>",
            "VARNOK_SENDMAIL": f"msmtp --host=127.0.0.1 --port={mail_sink.port} --auth=off --tls=off"
                               " --from=varnok@example.org -t -i",
            "VARNOK_HOOK_EVENTS": events}


def sent(hook):
    """What the peer got from the hook: the one request or mail."""
    got = mail_sink.mails if hook == "mail" else http_server.requests
    if len(got) != 1:
        raise AssertionError(f"{hook} sent {len(got)} messages, not 1")
    if hook == "mail":
        return email.message_from_bytes(got[0].content, policy=email.policy.default)
    return got[0]


def sent_picture(hook, message):
    if hook == "ntfy":
        return message["body"] if "Filename" in message["headers"] else None
    if hook == "webhook":
        picture = json.loads(message["body"]).get("picture")
        return base64.b64decode(picture, validate=True) if picture is not None else None
    attachments = list(message.iter_attachments())
    return attachments[0].get_content() if attachments else None


class EveryHook(HookTest):
    def test_the_picture_is_the_snapshot_a_frame_of_a_finished_video_or_none(self):
        with open(files.snapshot, "rb") as f:
            snapshot = f.read()
        cases = [("snapshot", files.snapshot, "the snapshot"),
                 ("clip-end", files.clip, "a frame"),
                 ("recording-end", files.clip, "a frame"),
                 ("clip-start", files.clip, None),
                 ("change", None, None),
                 ("camera-lost", None, None)]
        for hook in ("ntfy", "webhook", "mail"):
            for event, file, expected in cases:
                with self.subTest(hook=hook, event=event):
                    http_server.requests.clear()
                    mail_sink.mails.clear()
                    status, error = self.run_hook(hook, settings_for(hook), event, STAMP, *([file] if file else []))
                    self.assertEqual((status, error), (0, ""))
                    picture = sent_picture(hook, sent(hook))
                    if expected == "the snapshot":
                        self.assertEqual(picture, snapshot)
                    elif expected == "a frame":
                        self.assertEqual(jpeg_size(picture), (160, 120))
                    else:
                        self.assertIsNone(picture)

    def test_a_finished_video_goes_as_text_alone_when_ffmpeg_cannot_take_a_frame(self):
        no_ffmpeg = os.path.join(self.home.name, "no-ffmpeg")
        os.mkdir(no_ffmpeg)
        with open(os.path.join(no_ffmpeg, "ffmpeg"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        os.chmod(os.path.join(no_ffmpeg, "ffmpeg"), 0o755)
        self.path = no_ffmpeg + os.pathsep + self.path
        for hook in ("ntfy", "webhook", "mail"):
            with self.subTest(hook=hook):
                http_server.requests.clear()
                mail_sink.mails.clear()
                status, error = self.run_hook(hook, settings_for(hook), "clip-end", STAMP, files.clip)
                self.assertEqual((status, error), (0, ""))
                self.assertIsNone(sent_picture(hook, sent(hook)))

    def test_an_event_not_chosen_sends_nothing(self):
        for hook in ("ntfy", "webhook", "mail"):
            for settings in ({}, {"VARNOK_HOOK_EVENTS": "camera-lost"}, {f"VARNOK_{hook.upper()}_EVENTS": "change"}):
                with self.subTest(hook=hook, settings=settings):
                    chosen = settings_for(hook)
                    del chosen["VARNOK_HOOK_EVENTS"]
                    status, _ = self.run_hook(hook, {**chosen, **settings}, "clip-start", STAMP, files.clip)
                    self.assertEqual(status, 0)
                    self.assertEqual(http_server.requests + mail_sink.mails, [])

    def test_a_peer_that_fails_or_never_answers_ends_the_hook_with_one_line(self):
        quiet = f"127.0.0.1:{silence.getsockname()[1]}"
        cases = [("ntfy", {"VARNOK_NTFY_URL": f"http://{quiet}/varnok"}),
                 ("ntfy", {"VARNOK_NTFY_URL": url("/refuse")}),
                 ("webhook", {"VARNOK_WEBHOOK_URL": f"http://{quiet}/hook"}),
                 ("webhook", {"VARNOK_WEBHOOK_URL": url("/refuse")}),
                 ("mail", {"VARNOK_SENDMAIL": f"msmtp --host=127.0.0.1 --port={quiet.split(':')[1]} -t -i"}),
                 ("mail", {"VARNOK_SENDMAIL": "false"})]
        for hook, settings in cases:
            with self.subTest(hook=hook, settings=settings):
                status, error = self.run_hook(hook, {**settings_for(hook), **settings, "VARNOK_HOOK_TIMEOUT": "2"},
                                              "snapshot", STAMP, files.snapshot)
                self.assertNotEqual(status, 0)
                self.assertRegex(error, f"^varnok {hook}: .+\n$")

    def test_a_hook_ended_by_varnok_leaves_nothing_behind(self):
        peer = silent_peer()
        self.addCleanup(peer.close)
        peer.settimeout(GUARD_SECONDS)
        process = self.start("webhook", {**settings_for("webhook"),
                                         "VARNOK_WEBHOOK_URL": f"http://127.0.0.1:{peer.getsockname()[1]}/"},
                             "clip-end", STAMP, files.clip)
        connection, _ = peer.accept()
        connection.close()
        os.killpg(process.pid, signal.SIGTERM)
        process.communicate(timeout=GUARD_SECONDS)
        self.assertNotEqual(process.returncode, 0)
        self.assertEqual(os.listdir(self.tmp), [])


class Ntfy(HookTest):
    def test_the_snapshot_goes_with_its_text_in_headers_and_the_token_out_of_sight(self):
        status, error = self.run_hook("ntfy", settings_for("ntfy"), "snapshot", STAMP, files.snapshot)
        self.assertEqual((status, error), (0, ""))
        request = sent("ntfy")
        headers = request["headers"]
        self.assertEqual(request["path"], "/varnok")
        self.assertEqual(headers["Filename"], f"varnok-snapshot-{STAMP}.jpg")
        self.assertEqual(decoded(headers["Title"]), "Varnok 快照")
        self.assertEqual(decoded(headers["Message"]), f"快照 {STAMP}")
        self.assertIn("camera", headers["Tags"].split(","))
        self.assertEqual(headers["Authorization"], f"Bearer {TOKEN}")
        self.assertTrue(all(ord(c) < 128 for c in str(headers)))
        self.assert_token_hidden()

    def test_without_a_picture_the_text_is_the_body(self):
        self.run_hook("ntfy", settings_for("ntfy"), "camera-lost", STAMP)
        request = sent("ntfy")
        self.assertEqual(request["body"].decode(), f"攝影機訊號中斷 {STAMP}")
        self.assertIn("warning", request["headers"]["Tags"].split(","))


class Webhook(HookTest):
    def test_the_json_carries_the_event_and_any_path_whole(self):
        status, error = self.run_hook("webhook", settings_for("webhook"), "snapshot", STAMP, files.snapshot)
        self.assertEqual((status, error), (0, ""))
        request = sent("webhook")
        self.assertEqual(request["headers"]["Content-Type"], "application/json")
        self.assertEqual(request["headers"]["Authorization"], f"Bearer {TOKEN}")
        body = json.loads(request["body"])
        self.assertEqual({k: body[k] for k in ("event", "stamp", "file")},
                         {"event": "snapshot", "stamp": STAMP, "file": files.snapshot})
        self.assert_token_hidden()

    def test_an_event_without_a_file_has_neither_file_nor_picture(self):
        self.run_hook("webhook", settings_for("webhook"), "camera-lost", STAMP)
        self.assertEqual(json.loads(sent("webhook")["body"]), {"event": "camera-lost", "stamp": STAMP})


class Mail(HookTest):
    def test_the_mail_names_the_event_and_reaches_its_recipient(self):
        status, error = self.run_hook("mail", settings_for("mail"), "snapshot", STAMP, files.snapshot)
        self.assertEqual((status, error), (0, ""))
        self.assertEqual(mail_sink.mails[0].rcpt_tos, ["guard@example.org"])
        mail = sent("mail")
        self.assertEqual(mail["Subject"], f"Varnok 快照 {STAMP}")
        self.assertEqual(mail["From"], "Varnok <varnok@example.org>")
        self.assertEqual(mail.get_body(("plain",)).get_content(), f"快照 {STAMP}\n{files.snapshot}\n")
        self.assertEqual(next(mail.iter_attachments()).get_content_type(), "image/jpeg")


class Settings(HookTest):
    def test_a_token_in_a_file_others_can_read_is_refused(self):
        self.write_config(f"VARNOK_NTFY_URL={url('/varnok')}\nVARNOK_NTFY_TOKEN={TOKEN}\n", 0o644)
        status, error = self.run_hook("ntfy", {}, "snapshot", STAMP, files.snapshot)
        self.assertNotEqual(status, 0)
        self.assertIn("chmod 600", error)
        self.assertEqual(http_server.requests, [])
        os.chmod(self.config, 0o600)
        self.assertEqual(self.run_hook("ntfy", {}, "snapshot", STAMP, files.snapshot), (0, ""))
        self.assertEqual(sent("ntfy")["headers"]["Authorization"], f"Bearer {TOKEN}")

    def test_the_file_is_read_not_run_and_the_environment_wins(self):
        witness = os.path.join(self.home.name, "ran")
        self.write_config("# where to send\n"
                          "VARNOK_NTFY_URL = http://127.0.0.1:1/nowhere\n"
                          f"VARNOK_NTFY_EVENTS = \"$(touch {witness}) `touch {witness}`; snapshot\"\n", 0o644)
        status, error = self.run_hook("ntfy", {"VARNOK_NTFY_URL": url("/varnok")}, "snapshot", STAMP, files.snapshot)
        self.assertEqual((status, error), (0, ""))
        self.assertEqual(sent("ntfy")["path"], "/varnok")
        self.assertFalse(os.path.exists(witness))

    def test_a_line_that_is_not_a_known_setting_is_refused(self):
        for line in ("VARNOK_NTFY_ULR=http://example.org/x", "export VARNOK_NTFY_URL=http://example.org/x"):
            with self.subTest(line=line):
                self.write_config(line + "\n", 0o600)
                status, error = self.run_hook("ntfy", {"VARNOK_NTFY_URL": url("/varnok")},
                                              "snapshot", STAMP, files.snapshot)
                self.assertNotEqual(status, 0)
                self.assertRegex(error, "^varnok ntfy: .*hooks.conf:1: .+\n$")


if __name__ == "__main__":
    unittest.main()

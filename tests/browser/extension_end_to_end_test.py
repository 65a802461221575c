#!/usr/bin/env python3
"""The extension in a real Chromium, driving the native host.

A bank page served on 127.0.0.1 starts a run through the extension; the
test clicks through the dialog the extension renders and reads the result
that the host had the extension post into the page's target frame. The
browser never touches the network, and every process the test started is
checked to have ended.
"""
import argparse
import base64
import ctypes
import hashlib
import html
import http.server
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading
import unittest
import urllib.parse
import zlib

ARGS = None
PR_SET_CHILD_SUBREAPER = 36
# Every wait on the browser, the extension or the host gives up after this
# long: far above any honest run, even on a loaded machine, so it only
# turns a hang into a failure. How fast a run is belongs to the benchmarks.
HANG_GUARD_SECONDS = 300.0

BANK_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>Bank</title></head>
<body>
<h1>Online banking</h1>
<iframe name="result" id="result" width="600" height="200"></iframe>
%s
<script>
function startSigning(parameters) {
  window.postMessage({zantrelSign: "start", inputParameters: parameters}, "*");
}
</script>
</body></html>
"""


# What a hostile script of the bank's page could gather while the user types
# into the dialog: every event that reached the page, every field and frame
# it can read, and its whole document.
PAGE_SPY_INSTALL = """
<script>
window.spied = [];
for (const name of ["keydown", "keypress", "keyup", "beforeinput", "input", "change",
                    "message", "focusin", "paste"]) {
  window.addEventListener(name, (event) => {
    window.spied.push([name, event.key || "", event.data || "",
                       event.target && event.target.value || ""]);
  }, true);
}
</script>
"""

PAGE_SPY = """
(() => {
  const fields = [...document.querySelectorAll("input, textarea")].map((f) => f.value);
  const frames = [...document.querySelectorAll("iframe")]
      .filter((f) => f.id !== "result")
      .map((f) => {
        let readable = false;
        try {
          readable = !!(f.contentDocument || f.contentWindow.document);
          fields.push(f.contentDocument.documentElement.outerHTML);
        } catch (e) {
          readable = false;
        }
        return {readable: readable, source: f.src};
      });
  return {events: window.spied, fields: fields, frames: frames,
          document: document.documentElement.outerHTML};
})()
"""


def multipart_parts(body, content_type):
    """The parts of a multipart/form-data body by name: (file name or None,
    content type or None, content bytes)."""
    boundary = re.search(r"boundary=([^;]+)", content_type).group(1).strip().strip('"')
    parts = {}
    for chunk in body.split(b"--" + boundary.encode("ascii"))[1:]:
        if chunk.startswith(b"--"):
            break
        headers, _, content = chunk[2:].partition(b"\r\n\r\n")
        content = content[:-2] if content.endswith(b"\r\n") else content
        text = headers.decode("utf-8", "replace")
        name = re.search(r'(?:^|;)\s*name="([^"]*)"', text)
        file_name = re.search(r'filename="([^"]*)"', text)
        part_type = re.search(r"(?im)^content-type:\s*(.*)$", text)
        if name:
            parts[name.group(1)] = (file_name.group(1) if file_name else None,
                                    part_type.group(1).strip() if part_type else None,
                                    content)
    return parts


class BankServer:
    """The bank on 127.0.0.1: its page, and the return URL that shows the
    posted result in the target frame."""

    def __init__(self):
        self.posts = []
        bank = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def reply(self, body):
                data = body.encode("utf-8")
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_GET(self):
                if self.path == "/bank":
                    self.reply(BANK_PAGE % PAGE_SPY_INSTALL)
                else:
                    self.send_error(404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                content_type = self.headers.get("Content-Type")
                bank.posts.append((self.path, content_type, body))
                digest = hashlib.sha256(body).hexdigest()
                if (content_type or "").startswith("multipart/form-data"):
                    fields = {name: [value] for name, (_, _, value)
                              in multipart_parts(body, content_type).items()}
                    code = html.escape(fields.get("ReturnCode", [b""])[0].decode("utf-8"))
                else:
                    fields = urllib.parse.parse_qs(body.decode("ascii"), keep_blank_values=True)
                    code = html.escape(fields.get("ReturnCode", [""])[0])
                self.reply(
                    '<!doctype html><html><body><p id="posted" data-sha256="%s">'
                    "ReturnCode=%s</p></body></html>" % (digest, code))

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return "http://127.0.0.1:%d%s" % (self.port, path)

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join()


def parent_of(pid):
    try:
        stat = pathlib.Path("/proc/%d/stat" % pid).read_text()
    except OSError:
        return None
    return int(stat.rsplit(")", 1)[1].split()[1])


def all_pids():
    return [int(name) for name in os.listdir("/proc") if name.isdigit()]


def descendants(ancestor):
    found = []
    for pid in all_pids():
        parent = parent_of(pid)
        while parent and parent > 1:
            if parent == ancestor:
                found.append(pid)
                break
            parent = parent_of(parent)
    return found


def command_line(pid):
    try:
        raw = pathlib.Path("/proc/%d/cmdline" % pid).read_bytes()
    except OSError:
        return []
    return [part.decode(errors="replace") for part in raw.split(b"\0") if part]


def children_of_this_process():
    me = os.getpid()
    return [pid for pid in all_pids() if parent_of(pid) == me]


class BrowserRun(unittest.TestCase):
    """A fresh Chromium with the extension, whose native host is `host()`,
    and the bank's server; the steps a test takes in the browser."""

    def host(self):
        return ARGS.host

    def settings_lines(self):
        return ""

    def extra_environment(self):
        """Variables the browser, and so the host, get besides this test's."""
        return {}

    def kept_processes(self):
        """Children of this test that outlive one browser (a fixture the
        test class holds); the browser's end leaves them alone."""
        return set()

    @classmethod
    def setUpClass(cls):
        sys.path.insert(0, str(pathlib.Path(ARGS.devtools).resolve()))
        global devtools_pipe
        import devtools_pipe

        # Processes the browser leaves behind become children of this test,
        # so that it can wait for them and end them by their pid.
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise OSError(ctypes.get_errno(), "prctl")

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="zs-browser-")
        self.addCleanup(self.folder.cleanup)
        root = pathlib.Path(self.folder.name)
        self.root = root
        self.profile = self.profile_folder()
        self.trace = root / "trace.txt"
        settings = root / "settings"
        settings.write_text("[Software\\Quenor\\Zantrel-Sign]\nTraceFile=%s\n%s"
                            % (self.trace, self.settings_lines()))
        self.install_host()

        self.bank = BankServer()
        self.addCleanup(self.bank.stop)

        env = dict(os.environ)
        env.update(self.extra_environment())
        env["ZANTREL_SIGN_USER_SETTINGS"] = str(settings)
        env["HOME"] = str(root)
        self.stderr = open(root / "browser-stderr.txt", "wb")
        self.addCleanup(self.stderr.close)
        self.browser = devtools_pipe.Browser(self.chromium_program(), self.extension_arguments() + [
            "--headless=new",
            "--no-sandbox",
            "--user-data-dir=" + str(self.profile),
            "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
            "--disable-background-networking",
            "--disable-component-update",
            "--no-first-run",
            "--disable-sync",
            "--no-default-browser-check",
            "--disable-gpu",
            "about:blank",
        ], env=env, stderr=self.stderr)
        self.addCleanup(self.close_browser)
        self.host_pids = set()

    def profile_folder(self):
        return self.root / "profile"

    def install_host(self):
        """Makes `host()` the extension's native host for the profile; sets
        host_manifest and extension_origin."""
        install = subprocess.run(
            [sys.executable, ARGS.install, "--host", self.host(),
             "--user-data-dir", str(self.profile), "--extension", ARGS.extension],
            check=True, capture_output=True, text=True)
        self.host_manifest = json.loads(pathlib.Path(install.stdout.strip()).read_text())
        self.extension_origin = self.host_manifest["allowed_origins"][0]

    def chromium_program(self):
        return ARGS.chromium

    def extension_arguments(self):
        """What has the browser load the extension."""
        extension = str(pathlib.Path(ARGS.extension).resolve())
        return ["--load-extension=" + extension, "--disable-extensions-except=" + extension,
                "--disable-features=DisableLoadExtensionCommandLineSwitch"]

    def close_browser(self):
        browser = self.browser
        ended = browser.close(timeout=HANG_GUARD_SECONDS)
        leftovers = []
        # What the browser started lives on for a moment after it ended.
        for pid in children_of_this_process():
            if pid in self.kept_processes():
                continue
            if not devtools_pipe.wait_for_pid(pid, HANG_GUARD_SECONDS):
                leftovers.append((pid, command_line(pid)))
                os.kill(pid, 9)
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass
        for pid in self.host_pids:
            if not devtools_pipe.wait_for_pid(pid, HANG_GUARD_SECONDS):
                leftovers.append((pid, command_line(pid)))
                os.kill(pid, 9)
        self.assertTrue(ended, "the browser did not end after Browser.close")
        self.assertEqual(leftovers, [])

    def wait_for_extension(self):
        self.browser.send("Target.setDiscoverTargets", {"discover": True})
        worker_url = self.extension_origin + "background.js"
        self.browser.wait_event(
            "Target.targetCreated",
            lambda p: p["targetInfo"]["type"] == "service_worker"
            and p["targetInfo"]["url"] == worker_url,
            timeout=HANG_GUARD_SECONDS)

    def open_bank_page(self):
        session = self.browser.open_page(self.bank.url("/bank"))
        # The dialog is a frame of the extension's origin, out of the page's
        # reach; the test reaches it as a target of its own.
        self.browser.send("Target.setAutoAttach", {
            "autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True},
            session=session)
        self.dialog = None
        return session

    def dialog_session(self):
        """The session of the dialog's frame, once it holds the dialog."""
        if self.dialog is None:
            url = self.extension_origin + "dialog.html"
            # The page's only frame of another origin; it is attached before
            # it loads.
            attached = self.browser.wait_event(
                "Target.attachedToTarget",
                lambda p: p["targetInfo"]["type"] == "iframe", timeout=HANG_GUARD_SECONDS)
            target = attached["targetInfo"]["targetId"]
            if attached["targetInfo"]["url"] != url:
                self.browser.wait_event(
                    "Target.targetInfoChanged",
                    lambda p: p["targetInfo"]["targetId"] == target
                    and p["targetInfo"]["url"] == url, timeout=HANG_GUARD_SECONDS)
            self.dialog = attached["sessionId"]
        return self.dialog

    def wait_for_page(self, with_edit_box=False):
        """The dialog's next page with a usable button (and with a visible
        input field, when asked): what it shows."""
        return self.browser.evaluate(self.dialog_session(), """
            new Promise((resolve) => {
              const withEditBox = %s;
              const look = () => {
                const dialog = document.getElementById("zantrel-sign-dialog");
                if (!dialog) return null;
                if (withEditBox && document.getElementById("zantrel-sign-editBox").hidden) {
                  return null;
                }
                const button = ["button1", "button2", "button3"]
                    .map((n) => document.getElementById("zantrel-sign-" + n))
                    .find((b) => b && !b.hidden && !b.disabled
                                 && b.dataset.default === "true");
                if (!button) return null;
                const edit = document.getElementById("zantrel-sign-editBox");
                return {
                  message: document.getElementById("zantrel-sign-message").textContent,
                  button: button.id, buttonType: button.dataset.type,
                  editBox: !edit.hidden, editBoxType: edit.type,
                };
              };
              const seen = look();
              if (seen) { resolve(seen); return; }
              const observer = new MutationObserver(() => {
                const page = look();
                if (page) { observer.disconnect(); resolve(page); }
              });
              observer.observe(document,
                  {subtree: true, childList: true, attributes: true, characterData: true});
            })""" % json.dumps(with_edit_box), timeout=HANG_GUARD_SECONDS)

    def type_into_edit_box(self, text):
        self.browser.evaluate(
            self.dialog_session(),
            'document.getElementById("zantrel-sign-editBox").focus(); true')
        self.browser.send("Input.insertText", {"text": text}, session=self.dialog_session())
        # The inserted text reaches the dialog's frame on its own time: a
        # click evaluated before it would send an empty field.
        self.browser.evaluate(self.dialog_session(), """
            new Promise((resolve) => {
              const edit = document.getElementById("zantrel-sign-editBox");
              const typed = () => edit.value === %s;
              if (typed()) { resolve(true); return; }
              edit.addEventListener("input", function onInput() {
                if (typed()) { edit.removeEventListener("input", onInput); resolve(true); }
              });
            })""" % json.dumps(text), timeout=HANG_GUARD_SECONDS)

    def edit_box_text(self):
        return self.browser.evaluate(
            self.dialog_session(), 'document.getElementById("zantrel-sign-editBox").value')

    def click(self, button_id):
        self.browser.evaluate(
            self.dialog_session(),
            'document.getElementById(%s).click(); true' % json.dumps(button_id))

    def wait_for_result_frame(self, session):
        return self.browser.evaluate(session, """
            new Promise((resolve) => {
              const frame = document.getElementById("result");
              const look = () => {
                const doc = frame.contentDocument;
                const posted = doc && doc.getElementById("posted");
                return posted ? {text: posted.textContent,
                                 sha256: posted.dataset.sha256} : null;
              };
              const seen = look();
              if (seen) { resolve(seen); return; }
              frame.addEventListener("load", function onLoad() {
                const result = look();
                if (result) { frame.removeEventListener("load", onLoad); resolve(result); }
              });
            })""", timeout=HANG_GUARD_SECONDS)

    def note_host_processes(self):
        for pid in descendants(self.browser.pid):
            arguments = command_line(pid)
            if arguments and arguments[0] == str(pathlib.Path(self.host()).resolve()):
                self.host_pids.add(pid)
                # Chromium names the calling extension; the host ignores it.
                self.assertEqual(arguments[1:2], [self.extension_origin])

    def run_signing(self, parameters, typed="Geheim-4711", before_click=None,
                    key_file_page=False):
        """Starts a run from the page, clicks through it, returns the
        result the page received in its target frame. With `key_file_page`
        the first page is the key-file page, answered with its main button.
        `before_click` is called with the page's session once the text is
        typed."""
        self.wait_for_extension()
        session = self.open_bank_page()
        self.browser.evaluate(
            session, "startSigning(%s); true" % json.dumps(parameters), timeout=HANG_GUARD_SECONDS)
        page = self.wait_for_page()
        self.note_host_processes()
        self.assertTrue(self.host_pids, "no native host was started")
        if key_file_page:
            self.assertFalse(page["editBox"])
            self.assertEqual(page["buttonType"], "Next")
            self.click(page["button"])
            page = self.wait_for_page(with_edit_box=True)
        if page["editBox"]:
            self.type_into_edit_box(typed)
        if before_click:
            before_click(session)
        self.click(page["button"])
        result = self.wait_for_result_frame(session)
        # The run is over: the extension stopped the host, which ends.
        for pid in self.host_pids:
            self.assertTrue(devtools_pipe.wait_for_pid(pid, HANG_GUARD_SECONDS),
                            "host %d still runs" % pid)
        return page, result

    def base_parameters(self):
        return {
            "Type": "application/x-quenor-sealkit-ebics-chipcard",
            "ReturnURL": self.bank.url("/return"),
            "ReturnTarget": "result",
        }

    def trace_text(self):
        return self.trace.read_text(encoding="utf-8", errors="replace")


class ExtensionEndToEnd(BrowserRun):
    """The extension's own behaviour, with the test mode's host."""

    def test_a_run_posts_its_result_into_the_target_frame(self):
        page, result = self.run_signing(self.base_parameters())
        self.assertTrue(page["message"])
        self.assertEqual(page["buttonType"], "Next")
        self.assertEqual(result["text"], "ReturnCode=0")
        self.assertEqual(len(self.bank.posts), 1)
        path, content_type, body = self.bank.posts[0]
        self.assertEqual(path, "/return")
        self.assertEqual(content_type, "application/x-www-form-urlencoded")
        self.assertEqual(result["sha256"], hashlib.sha256(body).hexdigest())
        fields = urllib.parse.parse_qs(body.decode("ascii"))
        self.assertEqual(fields["ReturnCode"], ["0"])
        self.assertEqual(fields["PluginType"], ["NativeMessagingHost"])
        trace = self.trace_text()
        self.assertIn("Receiving event 'startPlugin'", trace)
        self.assertIn("Receiving event 'buttonClick'", trace)
        self.assertNotIn("Geheim-4711", trace)

    def test_the_page_cannot_read_what_the_user_types(self):
        secret = "Geheim-4711"
        spied = {}

        def spy(session):
            self.assertEqual(self.edit_box_text(), secret)
            spied.update(self.browser.evaluate(session, PAGE_SPY))

        parameters = self.base_parameters()
        parameters["ModeFlags"] = "TestModePinField"
        page, result = self.run_signing(parameters, typed=secret, before_click=spy)
        self.assertTrue(page["editBox"])
        self.assertEqual(page["editBoxType"], "password")
        self.assertEqual(result["text"], "ReturnCode=0")
        # The dialog is there, but as a frame the page cannot open.
        self.assertEqual(spied["frames"], [{"readable": False,
                                            "source": self.extension_origin + "dialog.html"}])
        self.assertNotIn(secret, json.dumps(spied))

    def test_a_two_megabyte_parameter_travels_in_chunks_both_ways(self):
        # Non-ASCII text and surrogate pairs, so a cut inside a character
        # would show in the echoed value.
        unit = "Zantrel-Sign \u00e4\u00f6\u00fc \u20ac \U0001F600 "
        echoed = (unit * (2 * 1024 * 1024 // len(unit.encode("utf-8")) + 1))
        parameters = self.base_parameters()
        parameters["AdditionalPostData"] = "Echo=" + echoed
        _, result = self.run_signing(parameters)
        self.assertEqual(result["text"], "ReturnCode=0")
        self.assertEqual(len(self.bank.posts), 1)
        body = self.bank.posts[0][2]
        self.assertGreater(len(body), 2 * 1024 * 1024)
        fields = urllib.parse.parse_qs(body.decode("ascii"), encoding="utf-8", errors="strict")
        self.assertEqual(fields["ReturnCode"], ["0"])
        self.assertEqual(fields["Echo"], [echoed])
        trace = self.trace_text()
        incoming_chunks = [line for line in trace.splitlines()
                           if "Receiving message from browser" in line
                           and '"transferMethod":"chunked"' in line]
        self.assertGreaterEqual(len(incoming_chunks), 2)
        self.assertIn("Sending message in chunks", trace)


class KeyFileSigning(BrowserRun):
    """Key-file signing runs of the shipped host: the demonstration tool
    makes the key file and the page, the test signs the page as the bank
    does, and every user signature is checked by the openssl program."""

    PASSWORD = "Geheim-4711"

    def host(self):
        return ARGS.shipped_host

    def settings_lines(self):
        # Every signature rewrites the key file with an fsync; on a memory
        # file system when there is one, so that the runs measure the host
        # and the browser rather than the disk.
        shared_memory = pathlib.Path("/dev/shm")
        keys = tempfile.TemporaryDirectory(
            prefix="zs-keys-", dir=shared_memory if shared_memory.is_dir() else None)
        self.addCleanup(keys.cleanup)
        self.keys = pathlib.Path(keys.name)
        return "RdhDiskPath=%s\n" % (self.keys / "demo.key")

    def extra_environment(self):
        # zenity, the host's file chooser, stubbed: it answers with the path
        # written to choice.txt of the test's folder.
        stubs = self.root / "stubs"
        stubs.mkdir()
        self.choice = stubs / "choice.txt"
        zenity = stubs / "zenity"
        zenity.write_text("#!/bin/sh\ncat '%s'\n" % self.choice)
        zenity.chmod(0o700)
        return {"PATH": "%s:%s" % (stubs, os.environ.get("PATH", "")), "DISPLAY": ":42"}

    def wait_for_button(self, button_type):
        """Waits for a shown, usable button of that type; its id."""
        return self.browser.evaluate(self.dialog_session(), """
            new Promise((resolve) => {
              const look = () => {
                const button = ["button1", "button2", "button3"]
                    .map((n) => document.getElementById("zantrel-sign-" + n))
                    .find((b) => b && !b.hidden && !b.disabled && b.dataset.type === %s);
                return button ? button.id : null;
              };
              const seen = look();
              if (seen) { resolve(seen); return; }
              const observer = new MutationObserver(() => {
                const id = look();
                if (id) { observer.disconnect(); resolve(id); }
              });
              observer.observe(document,
                  {subtree: true, childList: true, attributes: true, characterData: true});
            })""" % json.dumps(button_type), timeout=30.0)

    def signed_page(self, *options):
        keys = self.keys
        subprocess.run([ARGS.demokeyfile, str(keys), self.PASSWORD, "--bits", "1024",
                        "--return-url", self.bank.url("/return"), *options],
                       check=True, capture_output=True)
        parameters = json.loads((keys / "inputParameters.json").read_text())
        parameters["ReturnTarget"] = "result"
        signature = subprocess.run(
            ["openssl", "dgst", "-sha256", "-sign", str(keys / "bank.pem"),
             str(keys / "signed-text.bin")], check=True, capture_output=True).stdout
        parameters["BankSignature"] = base64.b64encode(signature).decode()
        return parameters

    def posted_fields(self, result):
        self.assertEqual(result["text"], "ReturnCode=0")
        self.assertEqual(len(self.bank.posts), 1)
        path, _, body = self.bank.posts[0]
        self.assertEqual(path, "/return")
        self.assertEqual(result["sha256"], hashlib.sha256(body).hexdigest())
        return urllib.parse.parse_qs(body.decode("ascii"))

    def assert_openssl_verifies(self, hash_base64, signature_base64):
        folder = self.root / "check"
        folder.mkdir(exist_ok=True)
        (folder / "hash").write_bytes(base64.b64decode(hash_base64))
        (folder / "signature").write_bytes(base64.b64decode(signature_base64))
        check = subprocess.run(
            ["openssl", "pkeyutl", "-verify", "-pubin",
             "-inkey", str(self.keys / "user-auth.pub.pem"),
             "-pkeyopt", "digest:sha256", "-in", str(folder / "hash"),
             "-sigfile", str(folder / "signature")], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def assert_no_password_in_trace(self):
        self.assertNotIn(self.PASSWORD, self.trace_text())

    def test_a_key_file_signs_the_hash_value_of_the_page(self):
        parameters = self.signed_page()
        page, result = self.run_signing(parameters, typed=self.PASSWORD, key_file_page=True)
        self.assertEqual(page["editBoxType"], "password")
        self.assertEqual(page["buttonType"], "Sign")
        fields = self.posted_fields(result)
        self.assert_openssl_verifies(parameters["SigHashValue"], fields["SignatureValue"][0])
        self.assert_no_password_in_trace()

    def test_a_long_hash_value_list_travels_in_chunks_both_ways(self):
        # 20,000 values: 900 KB to the host and 3.4 MB of signatures back,
        # both over the chunk sizes. Each signature of a key file writes the
        # file's signature counter (an atomic replace with fsync); how fast
        # the list goes is for the benchmarks of the channel, the tokenizer
        # and the counted signatures.
        parameters = self.signed_page("--hash-values", "20000")
        self.assertGreater(len(parameters["SigHashValueList"]), 880000)
        _, result = self.run_signing(parameters, typed=self.PASSWORD, key_file_page=True)
        fields = self.posted_fields(result)
        hashes = parameters["SigHashValueList"].split(",")
        signatures = fields["SignatureValueList"][0].split(",")
        self.assertEqual(len(signatures), len(hashes))
        for index in (0, len(hashes) // 2, len(hashes) - 1):
            self.assert_openssl_verifies(hashes[index], signatures[index])
        trace = self.trace_text()
        incoming_chunks = [line for line in trace.splitlines()
                           if "Receiving message from browser" in line
                           and '"transferMethod":"chunked"' in line]
        self.assertGreaterEqual(len(incoming_chunks), 2)
        self.assertIn("Sending message in chunks", trace)
        self.assert_no_password_in_trace()

    def test_a_key_file_upload_posts_the_file_compressed_into_the_target_frame(self):
        payment = self.root / "payments.bin"
        payment.write_bytes(b"Payment file 4711\r\n" * 500 + bytes(range(256)))
        self.choice.write_text(str(payment) + "\n")
        parameters = self.signed_page("--upload", "OTHER")
        self.wait_for_extension()
        session = self.open_bank_page()
        self.browser.evaluate(
            session, "startSigning(%s); true" % json.dumps(parameters), timeout=60.0)
        self.click(self.wait_for_button("Browse"))
        self.click(self.wait_for_button("Next"))
        self.click(self.wait_for_button("Sign"))
        self.click(self.wait_for_button("Next"))  # the key file
        page = self.wait_for_page(with_edit_box=True)
        self.type_into_edit_box(self.PASSWORD)
        self.click(page["button"])
        result = self.wait_for_result_frame(session)
        self.assertEqual(result["text"], "ReturnCode=0")
        self.assertEqual(len(self.bank.posts), 1)
        path, content_type, body = self.bank.posts[0]
        self.assertEqual(path, "/return")
        self.assertTrue(content_type.startswith("multipart/form-data"), content_type)
        parts = multipart_parts(body, content_type)
        file_name, part_type, compressed = parts["UploadFile"]
        self.assertEqual(file_name, "UploadedFile")
        self.assertEqual(part_type, "application/zip")
        self.assertEqual(zlib.decompress(compressed), payment.read_bytes())
        self.assertEqual(base64.b64decode(parts["UploadFileName"][2]), b"payments.bin")
        self.assert_no_password_in_trace()


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", default="/usr/lib/chromium/chromium")
    parser.add_argument("--host", required=True)
    parser.add_argument("--shipped-host", required=True)
    parser.add_argument("--demokeyfile", required=True)
    parser.add_argument("--extension", required=True)
    parser.add_argument("--install", required=True)
    parser.add_argument("--devtools", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

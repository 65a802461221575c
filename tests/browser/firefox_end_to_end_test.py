#!/usr/bin/env python3
"""The extension in a real Firefox, driving the native host.

The same runs as in Chromium, from the same extension sources built for
Firefox: headless Firefox ESR with a fresh profile, the extension installed
over WebDriver BiDi, the host manifest in the user's ~/.mozilla of the test's
own home folder, the bank's page served on 127.0.0.1. The steps on the page
and in the dialog are those of the Chromium harness; only how the test
reaches the browser differs (BiDi instead of the DevTools pipe).
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest
import urllib.parse

# The harness is imported from the source tree, which stays free of
# compiled files.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import extension_end_to_end_test as harness  # noqa: E402

ARGS = None
HANG_GUARD_SECONDS = harness.HANG_GUARD_SECONDS
GECKO_ID = "zantrel-sign@quenor.com"


class FirefoxBrowser:
    """The calls of the harness's browser that the steps use, over BiDi."""

    def __init__(self, firefox):
        self.firefox = firefox
        self.pid = firefox.pid

    def evaluate(self, context, expression, timeout=HANG_GUARD_SECONDS):
        return self.firefox.evaluate(context, expression, timeout)

    def close(self, timeout):
        return self.firefox.close(timeout)


class FirefoxRun:
    """A fresh Firefox with the extension, whose native host is `host()`;
    stands before a Chromium test class so that its steps run in Firefox."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        sys.path.insert(0, str(pathlib.Path(ARGS.devtools).resolve()))
        global bidi_client
        import bidi_client

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix="zs-firefox-")
        self.addCleanup(self.folder.cleanup)
        root = pathlib.Path(self.folder.name)
        self.root = root
        self.profile = self.profile_folder()
        self.trace = root / "trace.txt"
        settings = root / "settings"
        settings.write_text("[Software\\Quenor\\Zantrel-Sign]\nTraceFile=%s\n%s"
                            % (self.trace, self.settings_lines()))
        self.install_host()

        self.bank = harness.BankServer()
        self.addCleanup(self.bank.stop)

        env = dict(os.environ)
        env.update(self.extra_environment())
        env["ZANTREL_SIGN_USER_SETTINGS"] = str(settings)
        # Firefox looks for the host's manifest below the user's home.
        env["HOME"] = str(root)
        self.firefox = bidi_client.Firefox(self.firefox_program(), self.profile, env,
                                           root / "browser-stderr.txt", HANG_GUARD_SECONDS,
                                           self.preferences())
        self.browser = FirefoxBrowser(self.firefox)
        self.addCleanup(self.close_browser)
        self.host_pids = set()
        self.extension_origin = None
        self.install_extension()
        self.firefox.send("session.subscribe", {"events": ["browsingContext.contextCreated"]},
                          timeout=HANG_GUARD_SECONDS)
        tree = self.firefox.send("browsingContext.getTree", {"maxDepth": 0},
                                 timeout=HANG_GUARD_SECONDS)
        self.page = tree["contexts"][0]["context"]

    def install_host(self):
        """Makes `host()` the extension's native host for the test's home;
        sets host_manifest_path and host_manifest."""
        install = subprocess.run(
            [sys.executable, ARGS.install, "--browser", "firefox", "--host", self.host(),
             "--mozilla-dir", str(self.root / ".mozilla"), "--extension", ARGS.firefox_extension],
            check=True, capture_output=True, text=True)
        self.host_manifest_path = install.stdout.strip()
        self.host_manifest = json.loads(pathlib.Path(self.host_manifest_path).read_text())

    def firefox_program(self):
        return ARGS.firefox

    def preferences(self):
        return bidi_client.PREFERENCES

    def install_extension(self):
        self.firefox.send("webExtension.install", {"extensionData": {
            "type": "path", "path": str(pathlib.Path(ARGS.firefox_extension).resolve())}},
            timeout=HANG_GUARD_SECONDS)

    def wait_for_extension(self):
        # The extension is installed before the page opens: its content
        # script is registered by then.
        pass

    def open_bank_page(self):
        self.firefox.send("browsingContext.navigate", {
            "context": self.page, "url": self.bank.url("/bank"), "wait": "complete"},
            timeout=HANG_GUARD_SECONDS)
        self.dialog = None
        return self.page

    def dialog_session(self):
        """The browsing context of the dialog's frame, once it holds the
        dialog's page of the extension."""
        if self.dialog is None:
            def dialog_frame():
                tree = self.firefox.send("browsingContext.getTree", {"root": self.page},
                                         timeout=HANG_GUARD_SECONDS)
                return next((child for child in tree["contexts"][0]["children"] or []
                             if child["url"].startswith("moz-extension://")
                             and child["url"].endswith("/dialog.html")), None)
            frame = dialog_frame()
            while frame is None:
                # A new frame appears first as about:blank; look again at
                # each new context until the dialog's page is in one.
                self.firefox.wait_event("browsingContext.contextCreated",
                                        lambda p: p.get("parent") == self.page,
                                        timeout=HANG_GUARD_SECONDS)
                frame = dialog_frame()
                if frame is None:
                    self.firefox.evaluate(self.page, """
                        new Promise((resolve) => {
                          const frames = [...document.querySelectorAll("iframe")]
                              .filter((f) => f.id !== "result");
                          if (!frames.length) { resolve(false); return; }
                          frames[0].addEventListener("load", () => resolve(true), {once: true});
                        })""", HANG_GUARD_SECONDS)
                    frame = dialog_frame()
            self.dialog = frame["context"]
            self.extension_origin = frame["url"][:-len("dialog.html")]
        return self.dialog

    def type_into_edit_box(self, text):
        # Keys go where the focus is: into the dialog's frame, and there into
        # its input field.
        self.firefox.evaluate(self.page, """
            [...document.querySelectorAll("iframe")].filter((f) => f.id !== "result")[0].focus();
            true""", HANG_GUARD_SECONDS)
        self.firefox.evaluate(self.dialog_session(),
                              'document.getElementById("zantrel-sign-editBox").focus(); true',
                              HANG_GUARD_SECONDS)
        actions = []
        for character in text:
            actions += [{"type": "keyDown", "value": character},
                        {"type": "keyUp", "value": character}]
        self.firefox.send("input.performActions", {"context": self.dialog_session(), "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]}, timeout=HANG_GUARD_SECONDS)
        self.firefox.send("input.releaseActions", {"context": self.dialog_session()},
                          timeout=HANG_GUARD_SECONDS)
        value = self.edit_box_text()
        self.assertEqual(value, text)

    def note_host_processes(self):
        for pid in harness.descendants(self.firefox.pid):
            arguments = harness.command_line(pid)
            if arguments and arguments[0] == str(pathlib.Path(self.host()).resolve()):
                self.host_pids.add(pid)
                # Firefox names the host's manifest and the calling
                # extension; the host ignores both.
                self.assertEqual(arguments[1:3], [self.host_manifest_path, GECKO_ID])


class FirefoxExtensionEndToEnd(FirefoxRun, harness.ExtensionEndToEnd):
    """The extension's own behaviour in Firefox, with the test mode's host:
    every test of the Chromium class, and a larger message each way."""

    def test_a_four_megabyte_start_and_a_six_megabyte_result_travel_in_chunks(self):
        unit = "Zantrel-Sign \u00e4\u00f6\u00fc \u20ac \U0001F600 "
        echoed = unit * (4 * 1024 * 1024 // len(unit.encode("utf-8")) + 1)
        parameters = self.base_parameters()
        parameters["AdditionalPostData"] = "Echo=" + echoed
        start = json.dumps(parameters, ensure_ascii=False).encode("utf-8")
        self.assertGreater(len(start), 4 * 1024 * 1024)
        _, result = self.run_signing(parameters)
        self.assertEqual(result["text"], "ReturnCode=0")
        self.assertEqual(len(self.bank.posts), 1)
        body = self.bank.posts[0][2]
        # The posted form escapes every byte outside ASCII: the host's result
        # message, which carries it, is larger still.
        self.assertGreater(len(body), 6 * 1024 * 1024)
        fields = urllib.parse.parse_qs(body.decode("ascii"), encoding="utf-8", errors="strict")
        self.assertEqual(fields["Echo"], [echoed])
        trace = self.trace_text()
        incoming = [line for line in trace.splitlines()
                    if "Receiving message from browser" in line
                    and '"transferMethod":"chunked"' in line]
        self.assertGreaterEqual(len(incoming), 5)
        self.assertIn("Sending message in chunks", trace)


class FirefoxKeyFileSigning(FirefoxRun, harness.KeyFileSigning):
    """Key-file signing runs of the shipped host in Firefox; every user
    signature is checked by the openssl program."""


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--firefox", default="/usr/lib/firefox-esr/firefox-esr")
    parser.add_argument("--host", required=True)
    parser.add_argument("--shipped-host", required=True)
    parser.add_argument("--demokeyfile", required=True)
    parser.add_argument("--firefox-extension", required=True,
                        help="the extension built for Firefox")
    parser.add_argument("--install", required=True)
    parser.add_argument("--devtools", required=True)
    ARGS, rest = parser.parse_known_args()
    # The Chromium harness's steps read their programs from its own ARGS.
    harness.ARGS = argparse.Namespace(host=ARGS.host, shipped_host=ARGS.shipped_host,
                                      demokeyfile=ARGS.demokeyfile, devtools=ARGS.devtools,
                                      extension=ARGS.firefox_extension)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

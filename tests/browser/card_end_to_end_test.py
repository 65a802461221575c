#!/usr/bin/env python3
"""Chip-card runs in a real Chromium: the extension starts the shipped host,
which works with a simulated SECCOS card in a vpcd reader.

Run inside zs_pcscd_launcher: this test, the browser and the host the
extension starts share the launcher's /run/pcscd and loopback network, and
the card fixture (zs_browser_card_fixture) started here holds the pcscd,
the card and the scripted secure-messaging bank there for the whole class.
"""
import argparse
import base64
import json
import os
import pathlib
import select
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


class CardFixture:
    """The fixture program: started with a folder, answering one JSON line
    per request line; the end of its input ends it and all it started."""

    def __init__(self, program, folder):
        self.folder = pathlib.Path(folder)
        self.stderr = open(self.folder / "fixture-stderr.txt", "wb")
        self.process = subprocess.Popen([program, str(self.folder)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.stderr)
        self.pid = self.process.pid
        self.buffer = b""
        try:
            self.ready = self.read_answer()
        except Exception:
            self.stop()
            raise

    def read_answer(self):
        """The next line the fixture prints, waited on its pipe."""
        out = self.process.stdout.fileno()
        while b"\n" not in self.buffer:
            ready, _, _ = select.select([out], [], [], harness.HANG_GUARD_SECONDS)
            if not ready:
                raise TimeoutError("the card fixture did not answer")
            data = os.read(out, 1 << 16)
            if not data:
                raise EOFError("the card fixture ended: "
                               + (self.folder / "fixture-stderr.txt").read_text())
            self.buffer += data
        line, _, self.buffer = self.buffer.partition(b"\n")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError("card fixture: " + answer["error"])
        return answer

    def request(self, line):
        self.process.stdin.write((line + "\n").encode("utf-8"))
        self.process.stdin.flush()
        return self.read_answer()

    def stop(self):
        """Ends the fixture by closing its input; by its pid when it does
        not end. True when it ended by itself with code 0."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        clean = harness.devtools_pipe.wait_for_pid(self.pid, harness.HANG_GUARD_SECONDS)
        if not clean:
            os.kill(self.pid, 9)
        code = self.process.wait()
        self.process.stdout.close()
        self.stderr.close()
        return clean and code == 0


class CardBrowserRun(harness.BrowserRun):
    """Runs of the shipped host on the fixture's card; one fixture for the
    class, a fresh browser for each test."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.fixture_folder = tempfile.TemporaryDirectory(prefix="zs-card-fixture-")
        try:
            cls.fixture = CardFixture(ARGS.fixture, cls.fixture_folder.name)
        except Exception:
            cls.fixture_folder.cleanup()
            raise
        cls.card_pin = cls.fixture.ready["cardPin"]

    @classmethod
    def tearDownClass(cls):
        ended = cls.fixture.stop()
        cls.fixture_folder.cleanup()
        # What the browsers started may end after them; it is reaped here,
        # and what does not end is ended by its pid.
        left = []
        for pid in harness.children_of_this_process():
            if not harness.devtools_pipe.wait_for_pid(pid, harness.HANG_GUARD_SECONDS):
                left.append((pid, harness.command_line(pid)))
                os.kill(pid, 9)
            try:
                os.waitpid(pid, 0)
            except ChildProcessError:
                pass
        if not ended:
            raise AssertionError("the card fixture did not end by itself with code 0")
        if left:
            raise AssertionError("still running after the tests: %r" % left)

    def host(self):
        return ARGS.shipped_host

    def kept_processes(self):
        return {self.fixture.pid}

    def click_through(self, session, parameters, pin):
        """Starts the run, presses the main button of its first page, types
        the PIN into the page that asks for it (when `pin`) and returns the
        pages and the result posted into the target frame."""
        self.browser.evaluate(session, "startSigning(%s); true" % json.dumps(parameters),
                              timeout=harness.HANG_GUARD_SECONDS)
        pages = [self.wait_for_page()]
        self.note_host_processes()
        self.assertTrue(self.host_pids, "no native host was started")
        self.assertFalse(pages[0]["editBox"], pages[0])
        self.click(pages[0]["button"])
        if pin:
            pages.append(self.wait_for_page(with_edit_box=True))
            self.type_into_edit_box(pin)
            self.click(pages[-1]["button"])
        result = self.wait_for_result_frame(session)
        for pid in self.host_pids:
            self.assertTrue(harness.devtools_pipe.wait_for_pid(pid, harness.HANG_GUARD_SECONDS),
                            "host %d still runs" % pid)
        return pages, result

    def posted_fields(self, result):
        self.assertEqual(len(self.bank.posts), 1)
        path, content_type, body = self.bank.posts[0]
        self.assertEqual(path, "/return")
        self.assertEqual(content_type, "application/x-www-form-urlencoded")
        fields = {name: values[0] for name, values
                  in urllib.parse.parse_qs(body.decode("ascii"), keep_blank_values=True).items()}
        self.assertEqual(result["text"], "ReturnCode=%s" % fields.get("ReturnCode"), fields)
        return fields


class SeccosCardInTheBrowser(CardBrowserRun):

    def test_the_card_signs_the_hash_value_of_an_ebics_page(self):
        page = self.fixture.request("sign " + self.bank.url("/return"))
        parameters = page["parameters"]
        self.wait_for_extension()
        session = self.open_bank_page()
        pages, result = self.click_through(session, parameters, self.card_pin)
        self.assertEqual(pages[-1]["editBoxType"], "password")
        fields = self.posted_fields(result)
        self.assertEqual(fields["ReturnCode"], "0", fields)
        check = self.root / "check"
        check.mkdir()
        (check / "hash").write_bytes(base64.b64decode(page["hash"]))
        (check / "signature").write_bytes(base64.b64decode(fields["SignatureValue"]))
        verified = subprocess.run(
            ["openssl", "pkeyutl", "-verify", "-pubin",
             "-inkey", str(pathlib.Path(self.fixture_folder.name) / "card-aut.pub.pem"),
             "-pkeyopt", "digest:sha256", "-in", str(check / "hash"),
             "-sigfile", str(check / "signature")], capture_output=True, text=True)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        trace = self.trace_text()
        self.assertIn("Receiving event 'buttonClick'", trace)
        self.assertNotIn(self.card_pin, trace)
        # Bytes 3 to 8 of the medium id, the card number, stay out as well.
        self.assertNotIn(fields["CID"][6:18], trace)

    def run_secure_messaging(self, **overrides):
        """A secure-messaging exchange from the fixture's page, with some of
        its parameters replaced: the page's parameters, the posted fields
        and what the bank saw. The run must end with ReturnCode 0."""
        page = self.fixture.request("secmsg " + self.bank.url("/return"))
        parameters = page["parameters"]
        parameters.update(overrides)
        self.wait_for_extension()
        session = self.open_bank_page()
        _, result = self.click_through(session, parameters, None)
        fields = self.posted_fields(result)
        bank = self.fixture.request("bank")
        self.assertEqual(fields["ReturnCode"], "0", (fields, bank))
        return parameters, fields, bank

    def test_the_card_relays_a_secure_messaging_exchange_of_ten_documents(self):
        parameters, fields, bank = self.run_secure_messaging()
        self.assertNotIn("ReturnMessage", fields)
        self.assertEqual(bank["failures"], [])
        self.assertEqual(bank["documentsServed"], 10)
        self.assertEqual(bank["macsChecked"], 10)
        self.assertEqual(bank["commandsAnswered"], 10)
        # The page's post data went to the bank with every document, and
        # nowhere into the trace.
        token = parameters["AdditionalPostData"]
        self.assertEqual(bank["additionalPostData"], [token] * 10)
        trace = self.trace_text()
        self.assertIn("XML created by SecMsgCardMain::performSecMsgToCard:", trace)
        self.assertNotIn(token.split("=", 1)[1], trace)
        self.assertNotIn(base64.b64encode(token.encode()).decode()[:16], trace)
        self.assertNotIn(self.card_pin, trace)

    def test_a_time_out_beyond_the_longest_browser_timer_still_waits_for_the_bank(self):
        """2147484 seconds are more than one timer of the browser holds: the
        extension still gives the bank its time instead of giving up at
        once."""
        _, _, bank = self.run_secure_messaging(SecMsgTimeoutSeconds="2147484")
        self.assertEqual(bank["failures"], [])
        self.assertEqual(bank["documentsServed"], 10)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--chromium", default="/usr/lib/chromium/chromium")
    parser.add_argument("--shipped-host", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--extension", required=True)
    parser.add_argument("--install", required=True)
    parser.add_argument("--devtools", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.host = ARGS.shipped_host
    harness.ARGS = ARGS
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()

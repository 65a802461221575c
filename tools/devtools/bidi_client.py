"""A WebDriver BiDi client for Firefox, for the tests.

Starts Firefox with a fresh profile and its remote agent on a port of
127.0.0.1 that the system chooses, reads the agent's address from Firefox's
standard error, and speaks BiDi over websockets (python3-websockets, whose
client is asynchronous: its loop runs in a thread of its own, and the calls
here wait on it). Events are kept until a wait takes them, so an event that
comes before its wait is not lost.
"""
import asyncio
import json
import os
import re
import signal
import subprocess
import threading
import time

import websockets

ADDRESS_LINE = re.compile(rb"WebDriver BiDi listening on (ws://[0-9.:]+)")

# What a fresh profile of a test browser must not do: reach any server, show
# first-run pages, or update itself. The list follows what remote-controlled
# Firefox sessions are usually given.
PREFERENCES = {
    "app.normandy.enabled": False,
    "app.update.auto": False,
    "app.update.enabled": False,
    "browser.aboutwelcome.enabled": False,
    "browser.discovery.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.ping-centre.telemetry": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.provider.google4.updateURL": "",
    "browser.search.update": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "browser.tabs.warnOnClose": False,
    "datareporting.healthreport.uploadEnabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "dom.disable_open_during_load": False,
    "extensions.autoDisableScopes": 0,
    "extensions.blocklist.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "network.http.speculative-parallel-limit": 0,
    "network.prefetch-next": False,
    "network.proxy.type": 0,
    "remote.prefs.recommended": True,
    "services.settings.server": "http://127.0.0.1:1/",
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.server": "",
    "xpinstall.signatures.required": False,
}


class BidiError(RuntimeError):
    pass


def write_preferences(profile, preferences):
    lines = []
    for name, value in preferences.items():
        lines.append("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    (profile / "user.js").write_text("".join(lines), encoding="utf-8")


class Firefox:
    """A headless Firefox and one BiDi session with it."""

    def __init__(self, program, profile, env, stderr_path, timeout, preferences=PREFERENCES):
        profile.mkdir(parents=True, exist_ok=True)
        write_preferences(profile, preferences)
        self.stderr_path = stderr_path
        self.process = subprocess.Popen(
            [program, "--headless", "--no-remote", "--profile", str(profile),
             "--remote-debugging-port", "0", "about:blank"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.PIPE, start_new_session=True)
        self.pid = self.process.pid
        self.address = self._read_address(timeout)
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        self.next_id = 0
        self.pending = {}
        self.events = []
        self.event_arrived = threading.Condition()
        self.socket = self._run(self._connect(), timeout)
        self.send("session.new", {"capabilities": {"alwaysMatch": {
            "acceptInsecureCerts": False, "webSocketUrl": True}}}, timeout=timeout)

    def _read_address(self, timeout):
        """Copies Firefox's standard error to its file in a thread, and waits
        for the line that names the agent's address."""
        found = threading.Event()
        address = []

        def copy():
            with open(self.stderr_path, "wb") as out:
                for line in self.process.stderr:
                    out.write(line)
                    out.flush()
                    match = ADDRESS_LINE.search(line)
                    if match and not address:
                        address.append(match.group(1).decode())
                        found.set()
            found.set()

        self.stderr_thread = threading.Thread(target=copy, daemon=True)
        self.stderr_thread.start()
        if not found.wait(timeout) or not address:
            self.kill()
            raise BidiError("Firefox named no BiDi address; see " + str(self.stderr_path))
        return address[0]

    def _run(self, coroutine, timeout):
        return asyncio.run_coroutine_threadsafe(coroutine, self.loop).result(timeout)

    async def _connect(self):
        socket = await websockets.connect(self.address + "/session", max_size=None,
                                          ping_interval=None)
        self.reader = asyncio.ensure_future(self._read(socket))
        return socket

    async def _read(self, socket):
        try:
            async for text in socket:
                message = json.loads(text)
                if "id" in message and message["id"] in self.pending:
                    self.pending.pop(message["id"]).set_result(message)
                elif message.get("type") == "event":
                    with self.event_arrived:
                        self.events.append(message)
                        self.event_arrived.notify_all()
        except websockets.ConnectionClosed:
            pass
        finally:
            for future in self.pending.values():
                if not future.done():
                    future.set_exception(BidiError("the BiDi connection closed"))
            self.pending.clear()
            with self.event_arrived:
                self.event_arrived.notify_all()

    async def _send(self, method, params):
        self.next_id += 1
        future = self.loop.create_future()
        self.pending[self.next_id] = future
        await self.socket.send(json.dumps({"id": self.next_id, "method": method,
                                           "params": params}))
        return await future

    def send(self, method, params, timeout):
        answer = self._run(self._send(method, params), timeout)
        if answer.get("type") == "error":
            raise BidiError("%s: %s: %s" % (method, answer.get("error"), answer.get("message")))
        return answer["result"]

    def wait_event(self, method, predicate, timeout):
        """Takes the first kept or coming event of that method for which the
        predicate holds."""
        deadline = time.monotonic() + timeout
        with self.event_arrived:
            while True:
                for index, event in enumerate(self.events):
                    if event["method"] == method and predicate(event["params"]):
                        del self.events[index]
                        return event["params"]
                left = deadline - time.monotonic()
                if left <= 0:
                    raise TimeoutError("no %s event" % method)
                self.event_arrived.wait(left)

    def evaluate(self, context, expression, timeout, sandbox=None):
        """The value of an expression (awaited when it is a promise) in a
        browsing context, as BiDi serializes it, turned into plain values."""
        target = {"context": context}
        if sandbox:
            target["sandbox"] = sandbox
        result = self.send("script.evaluate", {
            "expression": expression, "target": target, "awaitPromise": True,
            "resultOwnership": "none"}, timeout=timeout)
        if result["type"] == "exception":
            raise BidiError("script: " + json.dumps(result["exceptionDetails"])[:2000])
        return plain(result["result"])

    def close(self, timeout):
        """Ends the session and the browser; whether it ended by itself."""
        ended = False
        try:
            self.send("browser.close", {}, timeout=timeout)
        except (BidiError, TimeoutError, OSError):
            pass
        try:
            self.process.wait(timeout)
            ended = True
        except subprocess.TimeoutExpired:
            self.kill()
        try:
            self._run(self.socket.close(), timeout)
        except Exception:  # the browser closed it first
            pass
        self.loop.call_soon_threadsafe(self.loop.stop)
        self.thread.join(timeout)
        if not self.thread.is_alive():
            self.loop.close()
        self.stderr_thread.join(timeout)
        self.process.stderr.close()
        return ended

    def kill(self):
        try:
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


def plain(value):
    """A BiDi remote value as a Python value."""
    kind = value["type"]
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return value["value"]
    if kind == "number":
        number = value["value"]
        return number if not isinstance(number, str) else float(number)
    if kind == "array":
        return [plain(item) for item in value.get("value", [])]
    if kind == "object":
        return {plain(key) if isinstance(key, dict) else key: plain(item)
                for key, item in value.get("value", [])}
    return value

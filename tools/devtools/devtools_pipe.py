"""A small driver of Chromium over the DevTools protocol on a pipe.

Chromium started with --remote-debugging-pipe reads commands from its fd 3
and writes answers and events to its fd 4, each a JSON text ended by a NUL
byte. The driver starts the browser with those pipes, sends commands and
waits for their answers or for events; it never sleeps for a fixed time.
"""
import fcntl
import json
import os
import queue
import select
import subprocess
import threading
import time


class DevToolsError(Exception):
    pass


def wait_for_pid(pid, timeout):
    """True when the process ended within the timeout, waited on its pidfd."""
    try:
        fd = os.pidfd_open(pid)
    except ProcessLookupError:
        return True
    try:
        ready, _, _ = select.select([fd], [], [], max(0.0, timeout))
        return bool(ready)
    finally:
        os.close(fd)


class Browser:
    """One Chromium process driven over the pipe."""

    def __init__(self, program, arguments, env=None, stderr=None):
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        # The child's ends are moved above 4 first, so that placing them on
        # fds 3 and 4 cannot overwrite one with the other.
        child_read = fcntl.fcntl(to_browser_read, fcntl.F_DUPFD_CLOEXEC, 10)
        child_write = fcntl.fcntl(from_browser_write, fcntl.F_DUPFD_CLOEXEC, 10)
        os.close(to_browser_read)
        os.close(from_browser_write)

        def place_pipes():
            # dup2 makes them inheritable; every other descriptor of this
            # process is close-on-exec.
            os.dup2(child_read, 3)
            os.dup2(child_write, 4)

        self.process = subprocess.Popen(
            [program, "--remote-debugging-pipe"] + list(arguments),
            close_fds=False,
            preexec_fn=place_pipes,
            stdin=subprocess.DEVNULL,
            stdout=stderr or subprocess.DEVNULL,
            stderr=stderr or subprocess.DEVNULL,
            env=env,
        )
        os.close(child_read)
        os.close(child_write)
        self.pid = self.process.pid
        self._next_id = 0
        self._lock = threading.Lock()
        self._answers = {}
        self._answered = threading.Condition(self._lock)
        self._events = queue.Queue()
        self._closed = False
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        buffer = b""
        while True:
            try:
                data = os.read(self._from_browser, 1 << 16)
            except OSError:
                data = b""
            if not data:
                break
            buffer += data
            while b"\0" in buffer:
                text, buffer = buffer.split(b"\0", 1)
                message = json.loads(text)
                if "id" in message:
                    with self._lock:
                        self._answers[message["id"]] = message
                        self._answered.notify_all()
                else:
                    self._events.put(message)
        with self._lock:
            self._closed = True
            self._answered.notify_all()
        self._events.put(None)

    def send(self, method, params=None, session=None, timeout=30.0):
        """Sends one command and returns its result; raises on an error."""
        with self._lock:
            self._next_id += 1
            number = self._next_id
        command = {"id": number, "method": method, "params": params or {}}
        if session:
            command["sessionId"] = session
        os.write(self._to_browser, json.dumps(command).encode() + b"\0")
        deadline = time.monotonic() + timeout
        with self._lock:
            while number not in self._answers:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    raise DevToolsError("no answer to " + method)
                self._answered.wait(left)
            answer = self._answers.pop(number)
        if "error" in answer:
            raise DevToolsError(method + ": " + json.dumps(answer["error"]))
        return answer.get("result", {})

    def wait_event(self, method, predicate=lambda params: True, timeout=30.0, session=None):
        """The parameters of the next event of that name that fits, of the
        given session when one is named."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise DevToolsError("no event " + method)
            try:
                event = self._events.get(timeout=left)
            except queue.Empty:
                raise DevToolsError("no event " + method)
            if event is None:
                raise DevToolsError("browser closed before " + method)
            if session is not None and event.get("sessionId") != session:
                continue
            if event.get("method") == method and predicate(event.get("params", {})):
                return event.get("params", {})

    def open_page(self, url, timeout=30.0):
        """Opens a tab, attaches to it and loads the URL; the session id."""
        target = self.send("Target.createTarget", {"url": "about:blank"})
        session = self.send(
            "Target.attachToTarget", {"targetId": target["targetId"], "flatten": True}
        )["sessionId"]
        self.send("Page.enable", session=session)
        self.send("Page.navigate", {"url": url}, session=session)
        self.wait_event("Page.loadEventFired", timeout=timeout, session=session)
        return session

    def evaluate(self, session, expression, timeout=30.0):
        """Evaluates an expression in a page, awaiting a promise it gives."""
        result = self.send(
            "Runtime.evaluate",
            {"expression": expression, "awaitPromise": True, "returnByValue": True},
            session=session,
            timeout=timeout,
        )
        if "exceptionDetails" in result:
            raise DevToolsError("evaluation failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def close(self, timeout=10.0):
        """Closes the browser and waits for its process to end; kills that
        process only when it does not end in time. True when it ended by
        itself."""
        ended = False
        if self.process.poll() is None:
            try:
                self.send("Browser.close", timeout=timeout)
            except (DevToolsError, OSError):
                pass
            ended = wait_for_pid(self.pid, timeout)
        else:
            ended = True
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        for fd in (self._to_browser, self._from_browser):
            try:
                os.close(fd)
            except OSError:
                pass
        return ended

// Service worker of the Zantrel-Sign extension. Each run of a page has one
// port from the page's content script and one native-messaging port to the
// host; this worker passes the events between them, cuts long outgoing
// messages into chunks and joins the chunks the host sends.
"use strict";

const HOST_NAME = "com.quenor.zantrel_sign";
const RUN_PORT_NAME = "zantrel-sign-run";
const DIALOG_PORT_NAME = "zantrel-sign-dialog";
// The host's events that draw the dialog; they go to the dialog's frame.
const DIALOG_EVENTS = ["guiSetup", "setControls"];

// The run of each tab, by tab id; a tab's page runs one at a time.
const runs = new Map();

// The host takes frames of at most 1 MiB; longer serialized messages go in
// chunks. A piece of at most PIECE_UNITS UTF-16 units stays below that limit
// even when every unit takes six bytes once escaped inside the chunk.
const MAXIMUM_WHOLE_BYTES = 819200;
const PIECE_UNITS = 130000;

let chunkedMessageCount = 0;

function utf8Length(text) {
  return new TextEncoder().encode(text).length;
}

// The pieces of a serialized message; a piece never ends between the two
// halves of a surrogate pair, which the host would read as broken text.
function piecesOf(text) {
  const pieces = [];
  let offset = 0;
  while (offset < text.length) {
    let end = Math.min(offset + PIECE_UNITS, text.length);
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) {
      end -= 1;
    }
    pieces.push(text.slice(offset, end));
    offset = end;
  }
  return pieces;
}

function sendToHost(nativePort, message) {
  const text = JSON.stringify(message);
  if (utf8Length(text) <= MAXIMUM_WHOLE_BYTES) {
    nativePort.postMessage(message);
    return;
  }
  chunkedMessageCount += 1;
  const msgNo = chunkedMessageCount;
  const pieces = piecesOf(text);
  pieces.forEach((content, index) => {
    nativePort.postMessage({
      transferMethod: "chunked",
      msgNo: msgNo,
      lastChunk: index === pieces.length - 1,
      content: content,
    });
  });
}

// Joins the chunks of one message from the host; gives the whole message
// when it is complete, else null. A whole message ends a half-joined one.
class ChunkJoiner {
  constructor() {
    this.reset();
  }

  reset() {
    this.msgNo = null;
    this.pieces = [];
  }

  take(message) {
    if (!message || message.transferMethod !== "chunked") {
      this.reset();
      return message;
    }
    if (this.msgNo !== null && this.msgNo !== message.msgNo) {
      this.reset();
      throw new Error("MsgNo has changed.");
    }
    if (typeof message.content !== "string" || typeof message.lastChunk !== "boolean") {
      this.reset();
      throw new Error("Broken chunk.");
    }
    this.msgNo = message.msgNo;
    this.pieces.push(message.content);
    if (!message.lastChunk) {
      return null;
    }
    const text = this.pieces.join("");
    this.reset();
    return JSON.parse(text);
  }
}

// The dialog's frame of a tab joins that tab's run: it is the extension's
// own page, so the typed text it sends never passed through the web page.
function connectDialog(dialogPort) {
  const sender = dialogPort.sender || {};
  const run = sender.tab ? runs.get(sender.tab.id) : undefined;
  const own = typeof sender.url === "string" && sender.url.startsWith(chrome.runtime.getURL("dialog.html"));
  if (!run || !own || run.dialogPort) {
    dialogPort.disconnect();
    return;
  }
  run.dialogPort = dialogPort;
  for (const message of run.pendingDialogEvents.splice(0)) {
    dialogPort.postMessage({ type: "event", message: message });
  }
  dialogPort.onMessage.addListener((request) => {
    if (run.dialogPort !== dialogPort) {
      return;
    }
    if (request.type === "event") {
      run.sendEvent(request.message);
    } else if (request.type === "size") {
      run.pagePort.postMessage({ type: "dialogSize", width: request.width, height: request.height });
    }
  });
  dialogPort.onDisconnect.addListener(() => {
    if (run.dialogPort === dialogPort) {
      run.dialogPort = null;
      run.dialogRequested = false;
    }
  });
}

chrome.runtime.onConnect.addListener((pagePort) => {
  if (pagePort.name === DIALOG_PORT_NAME) {
    connectDialog(pagePort);
    return;
  }
  if (pagePort.name !== RUN_PORT_NAME) {
    return;
  }
  const tabId = pagePort.sender && pagePort.sender.tab ? pagePort.sender.tab.id : null;
  let nativePort = chrome.runtime.connectNative(HOST_NAME);
  const joiner = new ChunkJoiner();
  const run = {
    pagePort: pagePort,
    dialogPort: null,
    dialogRequested: false,
    pendingDialogEvents: [],
    // The message may carry typed text: it is passed on, never logged.
    sendEvent: (message) => {
      if (nativePort) {
        sendToHost(nativePort, message);
      }
    },
  };
  if (tabId !== null) {
    const earlier = runs.get(tabId);
    if (earlier && earlier.dialogPort) {
      earlier.dialogPort.disconnect();
    }
    runs.set(tabId, run);
  }

  const toDialog = (message) => {
    if (run.dialogPort) {
      run.dialogPort.postMessage({ type: "event", message: message });
      return;
    }
    run.pendingDialogEvents.push(message);
    if (!run.dialogRequested) {
      run.dialogRequested = true;
      pagePort.postMessage({ type: "showDialog" });
    }
  };

  const end = () => {
    if (nativePort) {
      const port = nativePort;
      nativePort = null;
      try {
        port.postMessage({ eventName: "stopPlugin", eventData: null });
      } catch (e) {
        // The host is gone already.
      }
      port.disconnect();
    }
    if (run.dialogPort) {
      run.dialogPort.disconnect();
      run.dialogPort = null;
    }
    if (tabId !== null && runs.get(tabId) === run) {
      runs.delete(tabId);
    }
  };

  nativePort.onMessage.addListener((message) => {
    let whole;
    try {
      whole = joiner.take(message);
    } catch (e) {
      console.error("Zantrel-Sign: " + e.message);
      end();
      pagePort.disconnect();
      return;
    }
    if (!whole) {
      return;
    }
    if (DIALOG_EVENTS.includes(whole.eventName)) {
      toDialog(whole);
    } else {
      pagePort.postMessage({ type: "event", message: whole });
    }
  });

  nativePort.onDisconnect.addListener(() => {
    const error = chrome.runtime.lastError;
    nativePort = null;
    pagePort.postMessage({
      type: "hostDisconnected",
      error: error ? error.message : "",
    });
    pagePort.disconnect();
    end();
  });

  pagePort.onMessage.addListener((request) => {
    if (!nativePort) {
      return;
    }
    if (request.type === "start") {
      sendToHost(nativePort, {
        eventName: "startPlugin",
        eventData: {
          inputParameters: request.inputParameters,
          userAgent: navigator.userAgent,
          extension: { version: chrome.runtime.getManifest().version },
        },
      });
    } else if (request.type === "event") {
      run.sendEvent(request.message);
    } else if (request.type === "end") {
      end();
    }
  });

  // The tab went away or navigated: the run ends with it.
  pagePort.onDisconnect.addListener(end);
});
